// The game is deterministic: the same seed and the same scripted input give the same state of
// every scene object, in any process, every time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/replay_state.hpp"
#include "replay_world.hpp"

namespace bm::app {
namespace {

using test::RecordedWorld;

std::string Drive(int steerTo) {
  return "seconds 1\nrestart\nseconds 1\nclick PlayButton\nseconds 1\npointer down 270\npointer move " +
         std::to_string(steerTo) +
         "\nseconds 0.6\npointer move 330\nseconds 0.6\nkey down space\nframes 2\nkey up space\n"
         "seconds 2\npointer up\nseconds 3\n";
}

// The state of the scene at the end of a run played on a fresh device and data folder.
std::vector<replay::StateEntry> StateAfter(const std::string& script) {
  RecordedWorld world;
  EXPECT_EQ(world.Script(script), 0);
  std::vector<replay::StateEntry> state = ReplayState().Capture(world.app->scene());
  world.Finish();
  return state;
}

TEST(Determinism, ASeededRunWithScriptedInputEndsInTheSameStateEveryTime) {
  const std::vector<replay::StateEntry> first = StateAfter(Drive(200));
  ASSERT_FALSE(first.empty());
  for (int again = 0; again < 2; ++again) EXPECT_EQ(StateAfter(Drive(200)), first) << "repeat " << again;
}

TEST(Determinism, AnotherDragEndsInAnotherState) {
  // The check above could not fail if the state ignored the input.
  EXPECT_NE(StateAfter(Drive(200)), StateAfter(Drive(150)));
}

}  // namespace
}  // namespace bm::app
