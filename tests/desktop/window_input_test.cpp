// Input through the window's own event path: SDL events pushed onto its queue reach buttons, the
// steering pointer, keys and the focus hooks as a player's would.
#include <gtest/gtest.h>

#include "desktop_test_support.hpp"
#include "platform/desktop/sdl_audio_device.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::desktop {
namespace {

// Focus and pause calls go into one shared list, so a test can check their order relative to each
// other and not just that each one came.
class FocusProbe : public engine::Component {
  BM_COMPONENT(FocusProbe)
 public:
  void OnApplicationFocus(bool hasFocus) override { events.push_back(hasFocus ? "gained" : "lost"); }
  void OnApplicationPause(bool paused) override { events.push_back(paused ? "paused" : "resumed"); }
  std::vector<std::string> events;
};

// `button` is null until BuildUi fills it in; `clicks` is raised by the listener BuildUi attaches.
struct Ui {
  engine::GameObject* button = nullptr;
  int clicks = 0;
};

// A 200 x 100 button at the canvas centre (270, 480), and a camera.
void BuildUi(engine::Scene& s, Ui& ui) {
  auto& cam = s.CreateObject("cam");
  cam.SetTag("MainCamera");
  cam.AddComponent<engine::Camera>();
  auto& canvas = s.CreateObject("Canvas");
  canvas.AddComponent<ui::Rect>().stretch = true;
  ui.button = &s.CreateObject("PlayButton", &canvas);
  auto& r = ui.button->AddComponent<ui::Rect>();
  // Around the centre (270, 480) this covers x 170..370 and y 430..530; the tests choose their
  // points inside or outside those bounds.
  r.size = {200.0f, 100.0f};
  ui.button->AddComponent<ui::Image>();
  // The listener holds a reference to `ui`, so that object must still exist whenever the button
  // can be clicked.
  ui.button->AddComponent<ui::Button>().AddListener([&ui] { ++ui.clicks; });
}

// GoogleTest builds a new fixture for each test, so the scene and the click count start fresh;
// only process-wide state has to be reset in SetUp.
class WindowInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ForgetEarlierTests();
    // SDL's event queue belongs to the process, so events left unpumped by an earlier test would
    // otherwise be delivered to this one.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  engine::Scene scene;
  Ui ui;
};

TEST_F(WindowInputTest, AClickOnAButtonReachesIt) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  BuildUi(scene, ui);
  fe->Draw();
  const glm::ivec2 at = test::WindowPointOf(scene, *ui.button, {540, 960});
  EXPECT_EQ(at, glm::ivec2(270, 480));
  test::PushMouseButton(true, at.x, at.y);
  ASSERT_TRUE(fe->PumpEvents());
  EXPECT_EQ(ui.clicks, 0) << "a button clicks on release, not on press";
  // Pressing a button is not a steering drag.
  EXPECT_FALSE(scene.input().GetMouseButton());
  // The release lands at (290, 490), still inside the button, so a small slip between press and
  // release must not lose the click.
  test::PushMouseMotion(at.x + 20, at.y + 10);
  test::PushMouseButton(false, at.x + 20, at.y + 10);
  ASSERT_TRUE(fe->PumpEvents());
  EXPECT_EQ(ui.clicks, 1);
  EXPECT_FALSE(scene.input().GetMouseButton());
}

TEST_F(WindowInputTest, AHeldButtonLooksPressedAndADisabledOneDimmed) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  BuildUi(scene, ui);
  ui.button->GetComponent<ui::Image>()->color = {0.2f, 0.75f, 0.3f, 1.0f};
  // A point in the upper half of the button's face (it spans rows 430..530).
  auto face = [&] {
    fe->Draw();
    return test::PixelAt(fe->Capture(), 270, 445);
  };
  const test::Rgb normal = face();
  test::PushMouseButton(true, 270, 480);
  ASSERT_TRUE(fe->PumpEvents());
  const test::Rgb pressed = face();
  // The margin asks for a drop of more than 12 levels in green, so rounding alone cannot pass as a
  // pressed look.
  EXPECT_LT(pressed.g + 12, normal.g) << "a held button's face is darker";
  // Row 800 is far below the button's bottom edge at 530, and the mouse button is still down.
  test::PushMouseMotion(270, 800);
  ASSERT_TRUE(fe->PumpEvents());
  EXPECT_TRUE(test::Near(face(), normal, 3)) << "dragged off, it stands up again";
  test::PushMouseButton(false, 270, 800);
  ASSERT_TRUE(fe->PumpEvents());
  ui.button->GetComponent<ui::Button>()->interactable = false;
  const test::Rgb dimmed = face();
  // Saturation is taken as green minus the weaker of red and blue. Unshaded, the colour set above
  // gives about 191 - 51 = 140, so the dimmed face would have to stay below 70. Brightness alone
  // would not tell grey from a darker green.
  const int saturationNormal = normal.g - std::min(normal.r, normal.b);
  const int saturationDimmed = dimmed.g - std::min(dimmed.r, dimmed.b);
  EXPECT_LT(saturationDimmed * 2, saturationNormal) << "a button that cannot be pressed is greyed";
}

TEST_F(WindowInputTest, ReleasingAwayFromTheButtonCancelsTheClick) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  BuildUi(scene, ui);
  // Press, drag and release wait in the queue together, so a single pump has to handle them in
  // order.
  test::PushMouseButton(true, 270, 480);
  test::PushMouseMotion(270, 800);
  test::PushMouseButton(false, 270, 800);
  fe->PumpEvents();
  EXPECT_EQ(ui.clicks, 0);
  EXPECT_FALSE(scene.input().GetMouseButton());
}

TEST_F(WindowInputTest, ButtonsThatAreHiddenOrNotInteractableDoNotClick) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  BuildUi(scene, ui);
  ui.button->GetComponent<ui::Button>()->interactable = false;
  test::PushMouseButton(true, 270, 480);
  test::PushMouseButton(false, 270, 480);
  fe->PumpEvents();
  EXPECT_EQ(ui.clicks, 0);
  // Made interactable again, so that in the second half only the hiding can stop the click.
  ui.button->GetComponent<ui::Button>()->interactable = true;
  ui.button->SetActive(false);
  test::PushMouseButton(true, 270, 480);
  test::PushMouseButton(false, 270, 480);
  fe->PumpEvents();
  EXPECT_EQ(ui.clicks, 0);
  // Off a button, a press is a steering drag instead.
  EXPECT_FALSE(scene.input().GetMouseButton());
}

TEST_F(WindowInputTest, ADragOutsideButtonsSteersInWindowPixels) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  BuildUi(scene, ui);
  // This point is left of and below the button. From the bottom of the 960-row window its height
  // is 960 - 900 = 60.
  test::PushMouseButton(true, 100, 900);
  fe->PumpEvents();
  EXPECT_TRUE(scene.input().GetMouseButton());
  EXPECT_FLOAT_EQ(scene.input().pointerX(), 100.0f);
  EXPECT_FLOAT_EQ(scene.input().pointerY(), 60.0f) << "y counts from the bottom, as on a phone";
  // Dragging across the button keeps steering and does not press it.
  test::PushMouseMotion(270, 480);
  test::PushMouseMotion(430, 880);
  fe->PumpEvents();
  EXPECT_FLOAT_EQ(scene.input().pointerX(), 430.0f);
  test::PushMouseButton(false, 430, 880);
  fe->PumpEvents();
  EXPECT_FALSE(scene.input().GetMouseButton());
  EXPECT_EQ(ui.clicks, 0);
  EXPECT_EQ(scene.input().touchCount(), 0) << "a mouse is not a touch";
}

TEST_F(WindowInputTest, TouchesSteerAndASecondFingerCounts) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  BuildUi(scene, ui);
  // SDL gives finger positions as fractions of the window: 0.25 * 540 = 135 across and 0.9 * 960 =
  // 864 down, well below the button.
  test::PushFinger(SDL_FINGERDOWN, 1, 0.25f, 0.9f);
  fe->PumpEvents();
  EXPECT_EQ(scene.input().touchCount(), 1);
  EXPECT_TRUE(scene.input().GetMouseButton());
  EXPECT_FLOAT_EQ(scene.input().pointerX(), 135.0f);
  test::PushFinger(SDL_FINGERDOWN, 2, 0.75f, 0.9f);
  // The first finger moves after the second has landed, so a pointer that followed the newest
  // finger would read 0.75 * 540 = 405 instead of 270.
  test::PushFinger(SDL_FINGERMOTION, 1, 0.5f, 0.9f);
  fe->PumpEvents();
  EXPECT_EQ(scene.input().touchCount(), 2);
  EXPECT_FLOAT_EQ(scene.input().pointerX(), 270.0f) << "the first finger is the pointer";
  test::PushFinger(SDL_FINGERUP, 1, 0.5f, 0.9f);
  fe->PumpEvents();
  EXPECT_EQ(scene.input().touchCount(), 1);
  EXPECT_FLOAT_EQ(scene.input().pointerX(), 405.0f) << "the remaining finger takes over";
  test::PushFinger(SDL_FINGERUP, 2, 0.75f, 0.9f);
  fe->PumpEvents();
  EXPECT_EQ(scene.input().touchCount(), 0);
  EXPECT_FALSE(scene.input().GetMouseButton());
}

TEST_F(WindowInputTest, ATapOnAButtonClicksIt) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  BuildUi(scene, ui);
  // Half of each side is (270, 480), the button's centre. The release must carry the same finger
  // id as the press.
  test::PushFinger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
  fe->PumpEvents();
  EXPECT_EQ(scene.input().touchCount(), 0) << "a finger on a button does not steer";
  EXPECT_FALSE(scene.input().GetMouseButton());
  test::PushFinger(SDL_FINGERUP, 7, 0.5f, 0.5f);
  fe->PumpEvents();
  EXPECT_EQ(ui.clicks, 1);
}

TEST_F(WindowInputTest, ASecondFingerOnAButtonPressesItWhileTheFirstSteersOn) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  BuildUi(scene, ui);
  test::PushFinger(SDL_FINGERDOWN, 1, 0.25f, 0.9f);
  // The second finger lands on the button's centre while the first is held below it; each must
  // keep its own role until it lifts.
  test::PushFinger(SDL_FINGERDOWN, 2, 0.5f, 0.5f);
  fe->PumpEvents();
  test::PushFinger(SDL_FINGERUP, 2, 0.5f, 0.5f);
  test::PushFinger(SDL_FINGERMOTION, 1, 0.5f, 0.9f);
  fe->PumpEvents();
  EXPECT_EQ(ui.clicks, 1);
  EXPECT_TRUE(scene.input().GetMouseButton());
  EXPECT_FLOAT_EQ(scene.input().pointerX(), 270.0f) << "the first finger still steers";
  test::PushFinger(SDL_FINGERUP, 1, 0.5f, 0.9f);
  fe->PumpEvents();
  EXPECT_FALSE(scene.input().GetMouseButton());
}

TEST_F(WindowInputTest, KeysReachTheGameByName) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  BuildUi(scene, ui);
  test::PushKey(true, SDLK_SPACE);
  test::PushKey(true, SDLK_ESCAPE);
  fe->PumpEvents();
  EXPECT_TRUE(scene.input().GetKey("space"));
  EXPECT_TRUE(scene.input().GetKey("escape"));
  test::PushKey(false, SDLK_SPACE);
  fe->PumpEvents();
  EXPECT_FALSE(scene.input().GetKey("space"));
}

TEST_F(WindowInputTest, FocusAndMinimisingReachTheComponents) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  BuildUi(scene, ui);
  auto& probe = scene.CreateObject("probe").AddComponent<FocusProbe>();
  test::PushMouseButton(true, 50, 900);  // a drag in progress when focus goes
  test::PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  test::PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  test::PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  test::PushWindowEvent(SDL_WINDOWEVENT_RESTORED);  // an un-maximise resumes nothing
  test::PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  fe->PumpEvents();
  // The whole list is compared, so a repeated or misplaced call fails as well as a missing one.
  EXPECT_EQ(probe.events, (std::vector<std::string>{"lost", "paused", "resumed", "gained"}));
  EXPECT_FALSE(scene.input().GetMouseButton()) << "no drag stays stuck across a focus loss";
}

// All three channels are bounded: white fails on green and blue, and a pure red fails on green.
bool IsNoticeGold(test::Rgb c) { return c.r > 200 && c.g > 160 && c.g < 230 && c.b < 110; }

TEST_F(WindowInputTest, AMinimisedWindowStopsTheClockAndTheSoundUntilTheNoticeIsTapped) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  audio::UseDevice(SdlAudioDevice::Unopened(8));
  auto& mixer = static_cast<SdlAudioDevice&>(audio::Device());
  const audio::VoiceId voice = mixer.CreateVoice();
  auto clip = std::make_shared<audio::AudioClip>();
  clip->sampleRate = 8;
  // A constant level keeps every sample away from zero; a wave could cross zero just where `loud`
  // looks and pass for silence.
  clip->SetSamples(std::vector<float>(64, 0.5f));
  mixer.Play(voice, clip, true, 1.0f, 0.0);
  // Mixes a single stereo frame by hand. The buffer starts at zero, so a mixer that writes nothing
  // counts as silent too.
  const auto loud = [&mixer] {
    float out[2] = {0.0f, 0.0f};
    mixer.Mix(out, 1);
    return out[0] != 0.0f;
  };
  BuildUi(scene, ui);
  const auto noticePixels = [&fe] {
    fe->Draw();
    const render::PixelImage shot = fe->Capture();
    // Only the middle third of the rows is counted, 320 to 640 in a shot 960 rows high.
    return test::CountPixels(shot, 0, shot.height / 3, shot.width, 2 * shot.height / 3, IsNoticeGold);
  };
  ASSERT_TRUE(fe->GameRuns());
  // A baseline, so gold already in the picture is not taken for the notice.
  const int before = noticePixels();

  test::PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  fe->PumpEvents();
  EXPECT_FALSE(fe->GameRuns());
  EXPECT_FALSE(loud());
  test::PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  fe->PumpEvents();
  EXPECT_FALSE(fe->GameRuns()) << "the game went on before the player was back";
  EXPECT_FALSE(loud());
  EXPECT_GT(noticePixels(), before + 500) << "no notice on screen";

  // The tap is aimed at the button's centre on purpose: if it leaked through the notice, `clicks`
  // would show it.
  test::PushMouseButton(true, 270, 480);
  test::PushMouseButton(false, 270, 480);
  fe->PumpEvents();
  EXPECT_TRUE(fe->GameRuns());
  EXPECT_TRUE(loud());
  EXPECT_EQ(ui.clicks, 0) << "the tap on the notice reached the button under it";
  // The device was set through a free function and not through the fixture, so it has to be taken
  // out again before later tests run.
  audio::UseDevice(nullptr);
}

TEST_F(WindowInputTest, ClosingTheWindowEndsThePump) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // SDL copies the event into its queue, so a local variable is enough here.
  SDL_PushEvent(&quit);
  EXPECT_FALSE(fe->PumpEvents());
  EXPECT_TRUE(fe->closed());
}

}  // namespace
}  // namespace bm::desktop
