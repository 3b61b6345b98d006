// A gamepad through the window's event path, with SDL's virtual joystick standing in for one:
// plugged in while the game runs, its stick steers through the stand-in finger, its south and
// east buttons are Enter and Escape, and pulling it out lets go of all it held.
#include <SDL.h>
#include <gtest/gtest.h>

#include "desktop_test_support.hpp"
#include "platform/engine/input.hpp"

namespace bm::desktop {
namespace {

// A standard gamepad that the test moves by hand.
class StandInPad {
 public:
  StandInPad() {
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
  }
  ~StandInPad() { Unplug(); }
  bool ok() const { return joystick_ != nullptr; }
  void Unplug() {
    if (joystick_) SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    index_ = -1;
  }
  void Stick(float x) {
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x * 32767.0f));
  }
  void Button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }

 private:
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

class GamepadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ForgetEarlierTests();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // The test's window is hidden and so never has the focus, without which SDL drops pad input.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  }
  void TearDown() override { SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, nullptr); }
  engine::Scene scene;
};

TEST_F(GamepadTest, APadPluggedInWhileRunningSteersAndPressesKeysUntilPulledOut) {
  BM_OPEN_FRONT_END_OR_SKIP(fe, scene);
  ASSERT_TRUE(fe->PumpEvents());
  StandInPad pad;
  if (!pad.ok()) GTEST_SKIP() << "no virtual joystick: " << SDL_GetError();
  ASSERT_TRUE(fe->PumpEvents());  // "added": the front end opens it
  engine::Input& in = scene.input();

  pad.Stick(0.6f);
  fe->PumpEvents();
  EXPECT_NEAR(in.stick(), 0.6f, 0.01f);
  EXPECT_TRUE(in.GetMouseButton()) << "the stand-in finger is down";
  pad.Stick(0.05f);  // inside the dead zone
  fe->PumpEvents();
  EXPECT_EQ(in.stick(), 0.0f);
  EXPECT_FALSE(in.GetMouseButton());

  struct Case {
    SDL_GameControllerButton button;
    const char* key;
  };
  for (const Case& c : {Case{SDL_CONTROLLER_BUTTON_A, "return"}, Case{SDL_CONTROLLER_BUTTON_B, "escape"},
                        Case{SDL_CONTROLLER_BUTTON_START, "return"}}) {
    SCOPED_TRACE(c.key);
    pad.Button(c.button, true);
    fe->PumpEvents();
    EXPECT_TRUE(in.GetKey(c.key));
    pad.Button(c.button, false);
    fe->PumpEvents();
    EXPECT_FALSE(in.GetKey(c.key));
  }

  // The d-pad leans fully; pulling the pad out lets go of the stick and of a held button.
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  pad.Button(SDL_CONTROLLER_BUTTON_A, true);
  fe->PumpEvents();
  EXPECT_EQ(in.stick(), -1.0f);
  EXPECT_TRUE(in.GetKey("return"));
  pad.Unplug();
  fe->PumpEvents();
  EXPECT_EQ(in.stick(), 0.0f);
  EXPECT_FALSE(in.GetKey("return"));
  EXPECT_FALSE(in.GetMouseButton());

  // And a pad plugged in again works again.
  StandInPad again;
  ASSERT_TRUE(again.ok());
  fe->PumpEvents();
  again.Stick(-0.5f);
  fe->PumpEvents();
  EXPECT_NEAR(in.stick(), -0.5f, 0.01f);
}

}  // namespace
}  // namespace bm::desktop
