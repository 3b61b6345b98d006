// The real game in the window: the main menu and a run in progress, reached by clicks through
// the window's own event path, each frame checked for what a broken renderer would lose.
#include <gtest/gtest.h>

#include <fstream>

#include "app/game_app.hpp"
#include "app/state_dump.hpp"
#include "content/main_scene.hpp"
#include "desktop_test_support.hpp"
#include "game_fixture.hpp"
#include "platform/overlay/consent_layer.hpp"
#include "platform/render/png_writer.hpp"
#include "png_reader.hpp"

namespace bm::desktop {
namespace {

using test::Rgb;

// The asphalt as lit and shaded: a neutral mid grey.
bool IsAsphalt(Rgb c) {
  const int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
  return hi - lo <= 16 && hi >= 55 && hi <= 135;
}
bool IsWhiteText(Rgb c) { return c.r > 225 && c.g > 225 && c.b > 225; }
bool IsGoldText(Rgb c) { return c.r > 200 && c.g > 150 && c.b < 120; }

class MainSceneTest : public test::GameFixture {
 protected:
  MainSceneTest() : GameFixture(11) {}

  engine::GameObject& Find(app::GameApp& game, const std::string& name) {
    engine::GameObject* o = game.scene().FindByName(name);
    if (!o) throw std::runtime_error("no object named " + name);
    return *o;
  }
  bool Shown(app::GameApp& game, const std::string& name) {
    engine::GameObject* o = game.scene().FindByName(name);
    return o && o->activeInHierarchy();
  }
  // Runs frames until the object is shown (at most `limit` frames).
  bool RunUntilShown(app::GameApp& game, const std::string& name, int limit) {
    for (int i = 0; i < limit && !Shown(game, name); ++i) game.Frame();
    return Shown(game, name);
  }
  // Presses and releases the left button over the named object, as a player would.
  void ClickThroughWindow(app::GameApp& game, FrontEnd& fe, const std::string& name) {
    fe.Draw();
    const glm::ivec2 at = test::WindowPointOf(game.scene(), Find(game, name), {540, 960});
    test::PushMouseButton(true, at.x, at.y);
    test::PushMouseButton(false, at.x, at.y);
    ASSERT_TRUE(fe.PumpEvents());
  }
  // Where a canvas object lies in the picture: rows y0..y1 (top down) and columns x0..x1.
  glm::ivec4 BoxOf(app::GameApp& game, const std::string& name) {
    render::CanvasLayout layout(game.scene());
    layout.Update();
    const engine::GameObject& o = Find(game, name);
    for (const render::CanvasItem& item : layout.items()) {
      if (item.id == o.id()) {
        return {static_cast<int>(item.rect.min.x), 960 - static_cast<int>(item.rect.max.y),
                static_cast<int>(item.rect.max.x), 960 - static_cast<int>(item.rect.min.y)};
      }
    }
    ADD_FAILURE() << name << " is not on the canvas";
    return {0, 0, 0, 0};
  }
  // Keeps the picture where a person can look at it (BM_SCREENSHOT_DIR), else in the temp folder.
  void Keep(const render::PixelImage& shot, const std::string& file) {
    const char* keep = std::getenv("BM_SCREENSHOT_DIR");
    const std::string path = keep ? std::string(keep) + "/" + file : dir / file;
    std::string why;
    ASSERT_TRUE(render::WritePng(shot, path, &why)) << why;
    const auto back = test::ReadPngFile(path, &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->rgba, shot.rgba);
  }
  void CheckNotBlank(const render::PixelImage& shot) {
    ASSERT_EQ(shot.width, 540);
    ASSERT_EQ(shot.height, 960);
    EXPECT_GT(test::CoarseColourCount(shot), 60u);
    EXPECT_GT(test::CoarseColourCount(render::PixelImage{
                  shot.width, shot.height / 2,
                  std::vector<uint8_t>(shot.rgba.begin() + static_cast<long>(shot.rgba.size() / 2), shot.rgba.end())}),
              20u)
        << "the lower half is flat";
  }
};

TEST_F(MainSceneTest, TheMenuThenARunThroughClicksOnTheWindow) {
  engine::Scene probe;  // only to learn whether a window opens here
  { BM_OPEN_FRONT_END_OR_SKIP(check, probe); }
  app::GameApp game(options, content::BuildMainScene);
  BM_OPEN_FRONT_END_OR_SKIP(fe, game.scene());
  game.Start();

  // First launch: the tutorial stands in front of the menu.
  ASSERT_TRUE(RunUntilShown(game, "Tutorial", 600));
  // The consent screen stands over it until the device's answer closes it.
  for (int i = 0; i < 60 && overlay::ConsentLayer::ScreenUp(); ++i) game.Frame();
  ASSERT_FALSE(overlay::ConsentLayer::ScreenUp());
  ClickThroughWindow(game, *fe, "TutorialCloseButton");
  ASSERT_TRUE(RunUntilShown(game, "MainMenu", 5));
  for (int i = 0; i < 30; ++i) game.Frame();
  fe->Draw();
  const render::PixelImage menu = fe->Capture();
  Keep(menu, "main_menu.png");
  CheckNotBlank(menu);
  const glm::ivec4 play = BoxOf(game, "PlayButton");
  EXPECT_GT(test::CountPixels(menu, play.x, play.y, play.z, play.w, IsWhiteText), 400) << "the PLAY label";
  // Before Play there is no road: only the garage car's tyres and trim come near its grey.
  EXPECT_LT(test::CountPixels(menu, 0, menu.height / 2, menu.width, menu.height, IsAsphalt),
            menu.width * menu.height / 40)
      << "a road before Play";

  ClickThroughWindow(game, *fe, "PlayButton");
  EXPECT_FALSE(Shown(game, "MainMenu"));
  ASSERT_TRUE(RunUntilShown(game, "Level", 2));
  for (int i = 0; i < 150; ++i) game.Frame();
  ASSERT_TRUE(Shown(game, "Car"));
  fe->Draw();
  const render::PixelImage run = fe->Capture();
  Keep(run, "run.png");
  CheckNotBlank(run);
  const int lowerHalf = run.width * run.height / 2;
  EXPECT_GT(test::CountPixels(run, 0, run.height / 2, run.width, run.height, IsAsphalt), lowerHalf / 4) << "the road";
  const glm::ivec4 points = BoxOf(game, "DuringPlayPointsDisplay");
  EXPECT_GT(test::CountPixels(run, points.x, points.y, points.z, points.w, IsGoldText), 60) << "the points";
  const glm::ivec4 boost = BoxOf(game, "boostButton");
  EXPECT_GT(test::CountPixels(run, boost.x, boost.y, boost.z, boost.w, IsWhiteText), 150) << "the BOOST label";
}

// Pixels of the showcase between the browse buttons that are not the menu's backdrop (a vertical
// gradient, sampled in each row just beside the buttons).
int ShowcasePixels(const render::PixelImage& shot) {
  int count = 0;
  for (int y = 470; y < 680; ++y) {
    const Rgb backdrop = test::PixelAt(shot, 132, y);
    for (int x = 150; x < 400; ++x) {
      const Rgb c = test::PixelAt(shot, x, y);
      if (std::abs(c.r - backdrop.r) + std::abs(c.g - backdrop.g) + std::abs(c.b - backdrop.b) > 60) ++count;
    }
  }
  return count;
}

TEST_F(MainSceneTest, TheGarageShowsTheNextCarInTheFrameAfterThePress) {
  engine::Scene probe;
  { BM_OPEN_FRONT_END_OR_SKIP(check, probe); }
  app::GameApp game(options, content::BuildMainScene);
  BM_OPEN_FRONT_END_OR_SKIP(fe, game.scene());
  game.Start();
  ASSERT_TRUE(RunUntilShown(game, "Tutorial", 600));
  for (int i = 0; i < 60 && overlay::ConsentLayer::ScreenUp(); ++i) game.Frame();
  ClickThroughWindow(game, *fe, "TutorialCloseButton");
  ASSERT_TRUE(RunUntilShown(game, "MainMenu", 5));
  for (int i = 0; i < 30; ++i) game.Frame();
  fe->Draw();
  const render::PixelImage first = fe->Capture();
  ASSERT_GT(ShowcasePixels(first), 8000) << "the first car in the showcase";
  for (int press = 1; press <= 3; ++press) {
    ClickThroughWindow(game, *fe, "nextCarButton");
    game.Frame();  // the press is handled; the old car goes and the next one is made
    fe->Draw();
    const render::PixelImage next = fe->Capture();
    Keep(next, "garage_" + std::to_string(press) + ".png");
    EXPECT_GT(ShowcasePixels(next), 8000) << "the showcase is empty after press " << press;
    EXPECT_NE(next.rgba, first.rgba) << "the same picture after press " << press;
  }
}

// The dump's render.stats in the window: the renderer's own figures of the last frame drawn.
TEST_F(MainSceneTest, TheDumpGivesWhatTheLastFrameCostToDraw) {
  engine::Scene probe;
  { BM_OPEN_FRONT_END_OR_SKIP(check, probe); }
  app::GameApp game(options, content::BuildMainScene);
  BM_OPEN_FRONT_END_OR_SKIP(fe, game.scene());
  game.Start();
  app::StateDump dump;
  app::AddGameSections(dump);
  ASSERT_TRUE(RunUntilShown(game, "Tutorial", 600));
  for (int i = 0; i < 60 && overlay::ConsentLayer::ScreenUp(); ++i) game.Frame();
  ClickThroughWindow(game, *fe, "TutorialCloseButton");
  ClickThroughWindow(game, *fe, "PlayButton");
  for (int i = 0; i < 150; ++i) {
    game.Frame();
    fe->Draw();
  }
  const nlohmann::json stats = dump.Build(game.scene())["render"]["stats"];
  ASSERT_TRUE(stats.is_object()) << stats.dump();
  // A run in sight: the road's meshes in a few dozen instanced draws, thousands of triangles.
  EXPECT_GE(stats["drawCalls"].get<int64_t>(), 10);
  EXPECT_LE(stats["drawCalls"].get<int64_t>(), 400);
  EXPECT_GT(stats["triangles"].get<int64_t>(), 2000);
  EXPECT_LT(stats["triangles"].get<int64_t>(), 2000000);
  EXPECT_GT(stats["stateChanges"].get<int64_t>(), 0);
  EXPECT_GT(stats["uniformUploads"].get<int64_t>(), 0);
  EXPECT_GE(stats["textureUploads"].get<int64_t>(), 0);
  double total = 0.0;
  for (const char* pass : {"scene", "interface", "present"}) {
    const double ms = stats["ms"][pass].get<double>();
    EXPECT_GE(ms, 0.0) << pass;
    EXPECT_LT(ms, 5000.0) << pass;
    total += ms;
  }
  EXPECT_GT(total, 0.0);
  // Gone with the window.
  fe.reset();
  EXPECT_TRUE(dump.Build(game.scene())["render"]["stats"].is_null());
}

TEST_F(MainSceneTest, OfflineTheConnectionScreenCoversTheGame) {
  engine::Scene probe;
  { BM_OPEN_FRONT_END_OR_SKIP(check, probe); }
  std::ofstream(*options.settingsFile) << "[network]\nreachability = \"offline\"\n[consent]\nanswer = \"accept\"\n";
  app::GameApp game(options, content::BuildMainScene);
  BM_OPEN_FRONT_END_OR_SKIP(fe, game.scene());
  game.Start();
  for (int i = 0; i < 120; ++i) game.Frame();
  ASSERT_TRUE(Shown(game, "ConnectionScreen"));
  ASSERT_FALSE(Shown(game, "MainMenu"));
  fe->Draw();
  // Offline the capture guard never hears from its feed, so the window stays secure: the test
  // reads the frame itself, as no screenshot may.
  const render::PixelImage shot = fe->Capture();
  Keep(shot, "connection.png");
  CheckNotBlank(shot);
  const glm::ivec4 title = BoxOf(game, "ConnectionTitle");
  EXPECT_GT(test::CountPixels(shot, title.x, title.y, title.z, title.w, IsWhiteText), 400) << "the title";
  const glm::ivec4 retry = BoxOf(game, "ConnectionRetryButton");
  EXPECT_GT(test::CountPixels(shot, retry.x, retry.y, retry.z, retry.w, IsWhiteText), 150) << "the RETRY label";
  // Nothing of the road shows through it (the rows below the card hold no text).
  EXPECT_EQ(test::CountPixels(shot, 0, shot.height - 200, shot.width, shot.height, IsAsphalt), 0);
}

}  // namespace
}  // namespace bm::desktop

namespace bm::desktop {
namespace {

// Keys pressed on the window itself: Enter answers the consent screen, closes the tutorial and
// starts a run; the arrow keys then steer the car.
TEST_F(MainSceneTest, TheKeyboardAloneGetsFromTheConsentScreenIntoARun) {
  engine::Scene probe;
  { BM_OPEN_FRONT_END_OR_SKIP(check, probe); }
  std::ofstream(*options.settingsFile) << "[network]\nreachability = \"online\"\n[consent]\nanswer = \"ask\"\n";
  app::GameApp game(options, content::BuildMainScene);
  BM_OPEN_FRONT_END_OR_SKIP(fe, game.scene());
  game.Start();
  for (int i = 0; i < 300 && !overlay::ConsentLayer::ScreenUp(); ++i) game.Frame();
  ASSERT_TRUE(overlay::ConsentLayer::ScreenUp());
  auto press = [&](SDL_Keycode key) {
    test::PushKey(true, key);
    fe->PumpEvents();
    game.Frame();
    test::PushKey(false, key);
    fe->PumpEvents();
    game.Frame();
  };
  press(SDLK_RETURN);
  for (int i = 0; i < 10; ++i) game.Frame();
  EXPECT_FALSE(overlay::ConsentLayer::ScreenUp());
  ASSERT_TRUE(RunUntilShown(game, "Tutorial", 600));
  press(SDLK_RETURN);
  ASSERT_TRUE(RunUntilShown(game, "MainMenu", 5));
  press(SDLK_RETURN);
  ASSERT_TRUE(RunUntilShown(game, "Level", 5));
  engine::GameObject* car = game.scene().FindWithTag("Car");
  ASSERT_NE(car, nullptr);
  const float startX = car->transform().position().x;
  test::PushKey(true, SDLK_RIGHT);
  fe->PumpEvents();
  for (int i = 0; i < 40; ++i) game.Frame();
  EXPECT_GT(car->transform().position().x, startX + 1.0f);
  test::PushKey(false, SDLK_RIGHT);
  fe->PumpEvents();
}

}  // namespace
}  // namespace bm::desktop
