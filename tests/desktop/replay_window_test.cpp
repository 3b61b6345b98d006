// A run played in the window, through its own event queue and at an uneven frame clock as a
// person's is, replays to the same state at every check: headless, and in a window that only
// watches.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "app/game_app.hpp"
#include "app/replay_player.hpp"
#include "app/replay_recorder.hpp"
#include "content/main_scene.hpp"
#include "game_fixture.hpp"

namespace bm::app {
namespace {

class ReplayWindowTest : public test::GameFixture {
 protected:
  ReplayWindowTest() : GameFixture(11) {}
};

engine::GameObject* Shown(engine::Scene& scene, const std::string& name) {
  engine::GameObject* o = scene.FindByName(name, false);
  return o && o->activeInHierarchy() ? o : nullptr;
}

TEST_F(ReplayWindowTest, ARunPlayedInTheWindowReplaysToTheSameStateHeadlessAndWatched) {
  const std::string path = dir / "window.bmreplay";
  {
    GameApp app(options, content::BuildMainScene);
    ReplayRecorder recorder(app, path, "play", true);
    BM_OPEN_FRONT_END_OR_SKIP(fe, app.scene());
    app.Start();
    const glm::ivec2 window{540, 960};
    // What the person does, by frame: press and release a shown button, drag, boost, look away.
    std::map<int, std::function<void()>> plan;
    int frame = 0;
    auto press = [&](const std::string& name) {
      engine::GameObject* o = Shown(app.scene(), name);
      ASSERT_TRUE(o) << name << " is not shown at frame " << frame;
      const glm::ivec2 at = test::WindowPointOf(app.scene(), *o, window);
      test::PushMouseButton(true, at.x, at.y);
      plan[frame + 3] = [at] { test::PushMouseButton(false, at.x, at.y); };
    };
    bool tutorialGone = false;
    bool playing = false;
    for (; frame < 420; ++frame) {
      // The consent screen stands over everything for the first frames.
      if (!tutorialGone && frame > 30 && Shown(app.scene(), "TutorialCloseButton")) {
        press("TutorialCloseButton");
        tutorialGone = true;
      } else if (tutorialGone && !playing && frame > 60 && Shown(app.scene(), "PlayButton")) {
        press("PlayButton");
        playing = true;
        plan[frame + 40] = [] { test::PushMouseButton(true, 300, 420); };
        for (int k = 1; k <= 60; ++k) plan[frame + 40 + k] = [k] { test::PushMouseMotion(300 - 2 * k, 420 + k); };
        plan[frame + 110] = [] { test::PushMouseButton(false, 180, 480); };
        plan[frame + 130] = [] { test::PushKey(true, SDLK_SPACE); };
        plan[frame + 133] = [] { test::PushKey(false, SDLK_SPACE); };
        plan[frame + 150] = [] { test::PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST); };
        plan[frame + 170] = [] { test::PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); };
      }
      if (auto it = plan.find(frame); it != plan.end()) it->second();
      ASSERT_TRUE(fe->PumpEvents());
      // A desktop's clock: no two frames quite alike.
      app.Frame(1.0f / 60.0f + static_cast<float>((frame * 7919) % 11 - 5) * 0.001f);
      if (frame % 30 == 0) fe->Draw();  // drawing changes nothing of the game's state
    }
    ASSERT_TRUE(playing) << "the run never started";
    recorder.Finish();
  }
  const replay::Replay r = replay::ReadReplayFile(path);
  int clicks = 0, drags = 0;
  for (const auto& rec : r.records) {
    clicks += rec.tag == replay::Tag::Input && rec.input.kind == engine::TapeKind::Click;
    drags += rec.tag == replay::Tag::Input && rec.input.kind == engine::TapeKind::PointerMove;
  }
  EXPECT_EQ(clicks, 2);
  EXPECT_GE(drags, 60);
  EXPECT_TRUE(r.header.windowed);

  std::ostringstream headless;
  EXPECT_EQ(PlayReplay(path, false, content::BuildMainScene, headless), 0) << headless.str();
  std::ostringstream watched;
  EXPECT_EQ(PlayReplay(path, true, content::BuildMainScene, watched), 0) << watched.str();
  EXPECT_NE(watched.str().find("every check matched"), std::string::npos) << watched.str();
}

}  // namespace
}  // namespace bm::app
