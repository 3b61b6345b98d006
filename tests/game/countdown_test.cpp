// The single-slot countdown: when it runs out in single-precision steps, what a new start does to
// a pending one, and which reasons lead to which follow-up.
#include <gtest/gtest.h>

#include "support/run_world.hpp"

namespace bm {
namespace {

using test::RunWorld;

struct RunOut {
  float seconds;
  int64_t lastStepStillCounting;  // it runs out at the step after this one
};

class CountdownLength : public ::testing::TestWithParam<RunOut> {};

TEST_P(CountdownLength, RunsOutAtTheFirstStepBelowZero) {
  RunWorld world;
  world.timer().CountDownTimer(GetParam().seconds, "SomethingElse");
  world.Steps(GetParam().lastStepStillCounting);
  EXPECT_TRUE(world.timer().activateTimer);
  world.Steps(1);
  EXPECT_FALSE(world.timer().activateTimer);
}

// Exactly 100 or 150 steps of 0.02 s leave a tiny positive remainder.
INSTANTIATE_TEST_SUITE_P(Countdown, CountdownLength,
                         ::testing::Values(RunOut{2.0f, 100}, RunOut{3.0f, 150}, RunOut{0.02f, 1}, RunOut{0.0f, 0},
                                           RunOut{-1.0f, 0}));

TEST(Countdown, ACrashOffersTheReviveAtThe101stStep) {
  RunWorld world;
  world.StartRun();
  world.car().CrashedIntoBlock();
  EXPECT_EQ(world.timer().reason, GeneralTimer::kCarCrashed);
  world.Steps(100);
  EXPECT_FALSE(world.Shown("endPlayScreen"));
  world.Steps(1);
  // With no revive ad loaded the offer ends the run at once.
  EXPECT_TRUE(world.Shown("endPlayScreen"));
  EXPECT_EQ(world.timer().reason, GeneralTimer::kEnableBackToMainMenuButton);
  world.Steps(100);
  EXPECT_FALSE(world.Shown("backToMainMenuButton"));
  world.Steps(1);
  EXPECT_TRUE(world.Shown("backToMainMenuButton"));
}

TEST(Countdown, DeclineControlFollowsItsCountdown) {
  RunWorld world;
  world.timer().CountDownTimer(2.0f, GeneralTimer::kNoThanksButton);
  world.Steps(100);
  EXPECT_FALSE(world.Shown("noThanksButton"));
  world.Steps(1);
  EXPECT_TRUE(world.Shown("noThanksButton"));
}

TEST(Countdown, AStartReplacesThePendingReasonAndTime) {
  RunWorld world;
  world.StartRun();
  world.timer().CountDownTimer(2.0f, GeneralTimer::kCarCrashed);
  world.Steps(60);
  world.timer().CountDownTimer(2.0f, GeneralTimer::kEnableBackToMainMenuButton);
  world.Steps(100);
  // The crash's follow-up never happens, and the new one keeps its full time.
  EXPECT_FALSE(world.Shown("endPlayScreen"));
  EXPECT_FALSE(world.Shown("backToMainMenuButton"));
  world.Steps(1);
  EXPECT_TRUE(world.Shown("backToMainMenuButton"));
  EXPECT_FALSE(world.Shown("endPlayScreen"));
}

TEST(Countdown, AnUnknownReasonEndsWithoutAnAction) {
  RunWorld world;
  world.StartRun();
  const auto before = world.Visible();
  world.timer().CountDownTimer(0.0f, "carcrashed");  // case matters
  world.Steps(1);
  EXPECT_FALSE(world.timer().activateTimer);
  EXPECT_EQ(world.Visible(), before);
}

TEST(Countdown, IdleAtCreationAndDroppedByAReload) {
  RunWorld world;
  EXPECT_FALSE(world.timer().activateTimer);
  world.timer().CountDownTimer(2.0f, GeneralTimer::kNoThanksButton);
  world.gm().BackToMain();
  world.Frames(1);
  EXPECT_FALSE(world.timer().activateTimer);
  world.Steps(120);
  EXPECT_FALSE(world.Shown("noThanksButton"));
}

}  // namespace
}  // namespace bm
