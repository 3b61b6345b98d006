// Keys and a gamepad's stick steer the game's car through a stand-in finger: the same script with
// the keys and with the equivalent drag leaves the car at exactly the same place.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/game_app.hpp"
#include "app/scenario_runner.hpp"
#include "content/main_scene.hpp"
#include "platform/engine/game_object.hpp"
#include "support/temp_folder.hpp"

namespace bm::app {
namespace {

// The middle of the headless screen and the stand-in's reach from it, in pixels.
const std::string kMiddle = "270";
const std::string kRight = std::to_string(270 + static_cast<int>(engine::Input::kStandInReach));
const std::string kLeft = std::to_string(270 - static_cast<int>(engine::Input::kStandInReach));

struct Played {
  int code = 0;
  float carX = 0.0f;
  float carZ = 0.0f;
};

// A seeded run on a fresh data folder: the script's lines after PLAY, then the car's place.
Played Play(const std::string& lines, const std::string& after = "", float stick = 0.0f) {
  test::TempFolder folder;
  LaunchOptions options;
  options.dataDir = folder.path();
  options.seed = 7;
  GameApp app(options, content::BuildMainScene);
  app.Start();
  std::ostringstream out;
  ScenarioRunner runner(app, out);
  Played played;
  played.code = runner.RunText("ads fill off\nnet online\nrestart\nclick PlayButton\nframes 1\n" + lines, "steer");
  if (!after.empty()) {
    // A gamepad's stick leaned now, then the rest of the script.
    if (stick != 0.0f) app.scene().input().SetStick(stick);
    if (played.code == 0) played.code = runner.RunText(after, "steer");
  }
  engine::GameObject* car = app.scene().FindWithTag("Car");
  if (car) {
    played.carX = car->transform().position().x;
    played.carZ = car->transform().position().z;
  }
  return played;
}

struct Case {
  const char* name;
  std::string keys;
  std::string drag;
};

TEST(SteerKeys, KeysSteerExactlyAsTheDragHeldFromTheMiddle) {
  // The same timing in both scripts; only the input lines differ.
  const Case cases[] = {
      {"right arrow held",  //
       "key down right\nframes 1\nsteps 40\nkey up right\nsteps 20\n",
       "pointer down " + kMiddle + "\nframes 1\npointer move " + kRight + "\nsteps 40\npointer up\nsteps 20\n"},
      {"A held, after a frame that runs no step",  //
       "frames 1\nkey down a\nframes 1\nsteps 25\nkey up a\nsteps 10\n",
       "frames 1\npointer down " + kMiddle + "\nframes 1\npointer move " + kLeft +
           "\nsteps 25\npointer up\nsteps 10\n"},
      {"left then right without letting go",  //
       "key down left\nframes 1\nsteps 15\nkey down d\nkey up left\nsteps 15\nkey up d\nsteps 5\n",
       "pointer down " + kMiddle + "\nframes 1\npointer move " + kLeft + "\nsteps 15\npointer move " + kRight +
           "\nsteps 15\npointer up\nsteps 5\n"},
      {"both ways at once hold the finger in the middle",  //
       "key down left\nkey down right\nframes 1\nsteps 20\nkey up left\nsteps 20\nkey up right\nsteps 5\n",
       "pointer down " + kMiddle + "\nframes 1\nsteps 20\npointer move " + kRight +
           "\nsteps 20\npointer up\nsteps 5\n"},
      {"a change of keys before the finger's first frame",  //
       "key down left\nkey down right\nkey up left\nframes 1\nsteps 20\nkey up right\nsteps 5\n",
       "pointer down " + kMiddle + "\nframes 1\npointer move " + kRight + "\nsteps 20\npointer up\nsteps 5\n"},
      {"a tap shorter than a frame",  //
       "key down right\nkey up right\nframes 1\nsteps 10\n",
       "pointer down " + kMiddle + "\npointer up\nframes 1\nsteps 10\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Played keys = Play(c.keys);
    const Played drag = Play(c.drag);
    ASSERT_EQ(keys.code, 0);
    ASSERT_EQ(drag.code, 0);
    EXPECT_EQ(keys.carX, drag.carX);
    EXPECT_EQ(keys.carZ, drag.carZ);
  }
}

TEST(SteerKeys, TheStickSteersAsADragAsFarAsItLeans) {
  const int reach = static_cast<int>(engine::Input::kStandInReach);
  const std::string half = std::to_string(270 - reach / 2);
  // Leaned halfway left for 30 steps, then let go: the drag is half the reach long.
  const Played stick = Play("", "frames 1\nsteps 30\n", -0.5f);
  const Played drag = Play("pointer down " + kMiddle + "\nframes 1\npointer move " + half + "\nsteps 30\n");
  ASSERT_EQ(stick.code, 0);
  EXPECT_EQ(stick.carX, drag.carX);
  EXPECT_LT(stick.carX, Play("steps 30\n").carX - 0.5f);
}

TEST(SteerKeys, TheKeysMoveTheCarTheWayTheyPoint) {
  const Played still = Play("steps 40\n");
  const Played right = Play("key down right\nsteps 40\n");
  const Played left = Play("key down a\nsteps 40\n");
  EXPECT_GT(right.carX, still.carX + 1.0f);
  EXPECT_LT(left.carX, still.carX - 1.0f);
}

TEST(SteerKeys, AMouseDragTakesThePointerFromTheKeysUntilTheyAreLetGo) {
  // The drag starts while a key is held: the keys keep off it, so it steers as a drag alone.
  const Played mixed = Play(
      "key down right\nframes 1\nsteps 10\npointer down 100\nframes 1\npointer move 60\n"
      "steps 20\npointer up\nsteps 10\n");
  const Played keysThenDrag = Play("pointer down " + kMiddle + "\nframes 1\npointer move " + kRight +
                                   "\nsteps 10\npointer up\npointer down 100\nframes 1\npointer move 60\nsteps 20\n"
                                   "pointer up\nsteps 10\n");
  EXPECT_EQ(mixed.carX, keysThenDrag.carX);
}

}  // namespace
}  // namespace bm::app
