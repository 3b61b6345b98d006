// The connectivity gate: start-up checks while offline, the watch once online, and the reload
// that one failed watch check causes.
#include <gtest/gtest.h>

#include "support/run_world.hpp"

namespace bm {
namespace {

using test::RunWorld;

TEST(Gate, OnlineAtCreationWatchesAtOnce) {
  RunWorld world;
  EXPECT_TRUE(world.gate().isConnectedStart);
  EXPECT_TRUE(world.gate().checkingNormalConnection);
  EXPECT_EQ(world.gate().failedAttempts, 0);
}

TEST(Gate, OfflineAtCreationWaitsBehindTheConnectionScreen) {
  RunWorld world({.online = false});
  world.Frames(600);
  EXPECT_FALSE(world.gate().isConnectedStart);
  EXPECT_FALSE(world.gate().checkingNormalConnection);
  EXPECT_TRUE(world.Shown("connectionScreen"));
  EXPECT_FALSE(world.Shown("mainMenu"));
  EXPECT_FALSE(world.Shown("garage"));
}

TEST(Gate, OnlineAfterThreeAndAHalfSecondsRevealsTheMenuAtFrame244) {
  RunWorld world({.online = false});
  world.Frames(210);  // 3.5 s
  net::Reachability::Override(true);
  // Each wait is 61 frames: the timer restarts from the full interval after passing 0.
  world.Frames(243 - 210);
  EXPECT_FALSE(world.Shown("mainMenu"));
  world.Frames(1);
  EXPECT_TRUE(world.Shown("mainMenu"));
  EXPECT_TRUE(world.Shown("garage"));
  EXPECT_FALSE(world.Shown("connectionScreen"));
  EXPECT_TRUE(world.gate().checkingNormalConnection);
}

TEST(Gate, OneFailedWatchCheckReloadsOnTheNextFrame) {
  RunWorld world;
  world.gm().Play();
  world.Frames(1);
  net::Reachability::Override(false);
  const int loads = world.scene.loadCount();
  // The watch timer started at creation; its check comes at frame 61.
  world.Frames(60);
  EXPECT_EQ(world.gate().failedAttempts, 1);
  EXPECT_EQ(world.scene.loadCount(), loads);
  world.Frames(1);
  EXPECT_EQ(world.scene.loadCount(), loads + 1);
  // Back behind the connection screen, the run gone.
  EXPECT_TRUE(world.Shown("connectionScreen"));
  EXPECT_FALSE(world.Shown("level"));
  EXPECT_FALSE(world.Obj("Car").activeSelf());
}

TEST(Gate, OfflineBetweenTwoWatchChecksChangesNothing) {
  RunWorld world;
  world.Frames(70);
  net::Reachability::Override(false);
  world.Frames(40);
  net::Reachability::Override(true);
  const int loads = world.scene.loadCount();
  world.Frames(200);
  EXPECT_EQ(world.scene.loadCount(), loads);
  EXPECT_EQ(world.gate().failedAttempts, 0);
}

TEST(Gate, AFailedStartUpCheckPutsALongIntervalBackToOne) {
  RunWorld world({.online = false});
  world.gate().checkStartupInterval = 5.0f;
  world.gate().checkStartupTimer = 0.01f;
  world.Frames(1);
  EXPECT_EQ(world.gate().checkStartupInterval, 1.0f);
  // The wait that just began still runs the long interval taken before the check.
  EXPECT_EQ(world.gate().checkStartupTimer, 5.0f);
}

}  // namespace
}  // namespace bm
