// The rewarded ads as the player meets them: the revive offer after a crash, the triple button at
// the end of a run, and what closing early or a display failure leave on screen; the load
// retries and the watched-video count.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/glm.hpp>

#include "content/road_templates.hpp"
#include "platform/engine/scene.hpp"
#include "support/ads_world.hpp"

namespace bm {
namespace {

using test::AdsWorld;
using test::AdsWorldOptions;

// A roadblock across the whole road a little ahead of the car.
void BlockerAhead(AdsWorld& w, float distance) {
  const glm::vec3 car = w.car().transform().position();
  w.scene.Instantiate(*content::BlockerTemplates().front(), glm::vec3(5.0f, 0.0f, car.z + distance));
}

void StartRun(AdsWorld& w) {
  w.gm().Play();
  w.Frames(1);
}

// Drives into a roadblock and waits for the countdown that follows the crash.
void CrashAndWait(AdsWorld& w) {
  BlockerAhead(w, 12.0f);
  ASSERT_TRUE(w.Until([&] { return w.car().driveSpeed == 0; }, 5.0)) << "the car never crashed";
  w.Seconds(2.1);
}

struct Placed {
  engine::ObjectRef object;
  bool near;
};

// Every active obstacle and blocker, and whether it lies closer than 60 units to the car.
std::vector<Placed> Hazards(AdsWorld& w) {
  std::vector<Placed> out;
  const glm::vec3 car = w.car().transform().position();
  for (const char* tag : {"Obstacle", "Blocker"}) {
    for (engine::GameObject* o : w.scene.FindGameObjectsWithTag(tag)) {
      out.push_back({o, glm::distance(o->transform().position(), car) < 60.0f});
    }
  }
  return out;
}

TEST(RewardedFlow, WithNoReviveAdTheRunEndsAtOnceAndOneIsRequested) {
  AdsWorld w(AdsWorldOptions{.fill = false});
  w.Seconds(1.1);
  StartRun(w);
  AdsWorld::net().SetFill(true);
  const int requests = AdsWorld::net().loadRequests(Rewarded::reviveAdUnit);
  CrashAndWait(w);
  EXPECT_FALSE(w.Shown("ReviveScreen"));
  EXPECT_TRUE(w.Shown("EndPlayScreen"));
  EXPECT_GT(AdsWorld::net().loadRequests(Rewarded::reviveAdUnit), requests);
}

TEST(RewardedFlow, AWatchedReviveClearsWithinSixtyUnitsAndRevivesTheCar) {
  AdsWorld w;
  w.Seconds(1.1);
  ASSERT_TRUE(w.BothReady());
  StartRun(w);
  CrashAndWait(w);
  ASSERT_TRUE(w.Shown("ReviveScreen"));
  ASSERT_TRUE(w.Shown("button_Revive"));

  ASSERT_TRUE(w.Click("button_Revive"));
  EXPECT_TRUE(Rewarded::reviveWatched);
  EXPECT_EQ(AdsWorld::net().showing(), std::optional<std::string>(Rewarded::reviveAdUnit.get()));
  for (const char* button : {"button_Revive", "noThanksButton", "button_Triple", "backToMainMenuButton"}) {
    EXPECT_FALSE(w.Obj(button).activeSelf()) << button;
  }
  w.Frames(1);
  const std::vector<Placed> hazards = Hazards(w);
  size_t near = 0;
  for (const Placed& p : hazards) near += p.near ? 1 : 0;
  ASSERT_GT(near, 0u);
  ASSERT_GT(hazards.size(), near);
  const int adSound = w.sounds().adWatchedSound->plays();

  ASSERT_TRUE(AdsWorld::net().WatchToEnd());
  w.Frames(1);
  for (const Placed& p : hazards) EXPECT_EQ(p.object->activeSelf(), !p.near) << p.object->name();
  EXPECT_TRUE(w.car().canDrive);
  EXPECT_EQ(w.car().driveSpeed, CarController::kDefaultSpeed);
  EXPECT_FALSE(w.Shown("ReviveScreen"));
  EXPECT_TRUE(w.Shown("CarControlCanvas"));
  EXPECT_EQ(w.sounds().adWatchedSound->plays(), adSound + 1);
  EXPECT_FALSE(Rewarded::reviveWatched);
  EXPECT_TRUE(AdsWorld::net().isLoading(Rewarded::reviveAdUnit));
  // Once in the revive operation and once more by the reward itself.
  EXPECT_EQ(w.record().rvWatched, 2);

  // The next crash makes a new offer once the new ad has loaded.
  w.Seconds(1.1);
  CrashAndWait(w);
  EXPECT_TRUE(w.Shown("ReviveScreen"));
  EXPECT_TRUE(w.Shown("button_Revive"));
}

// Ends a run of `points` points with the triple ad loaded, past the end screen's 2 s delay.
void EndRunWithPoints(AdsWorld& w, int32_t points) {
  w.Seconds(1.1);
  ASSERT_TRUE(w.BothReady());
  StartRun(w);
  w.upgrades().duringPlayPoints = points;
  w.gm().EndPlay();
  w.Seconds(2.1);
  ASSERT_TRUE(w.Shown("button_Triple"));
  ASSERT_TRUE(w.Shown("backToMainMenuButton"));
}

TEST(RewardedFlow, AWatchedTriplePaysTheRunThreeTimes) {
  AdsWorld w;
  EndRunWithPoints(w, 120);
  ASSERT_EQ(w.record().totalPoints, 120);
  ASSERT_TRUE(w.Click("button_Triple"));
  EXPECT_FALSE(w.Shown("backToMainMenuButton"));
  ASSERT_TRUE(AdsWorld::net().WatchToEnd());
  w.Frames(1);
  const SaveData saved = w.record();
  EXPECT_EQ(saved.totalPoints, 360);
  EXPECT_EQ(saved.highestScore, 360);
  EXPECT_EQ(saved.rvWatched, 2);
  EXPECT_EQ(w.upgrades().alertPPText->GetComponent<ui::Text>()->text, "240 BONUS POINTS ADDED!");
  EXPECT_TRUE(w.Shown("backToMainMenuButton"));
  EXPECT_FALSE(Rewarded::tripleWatched);
  EXPECT_TRUE(AdsWorld::net().isLoading(Rewarded::tripleAdUnit));
}

TEST(RewardedFlow, ClosingEarlyGrantsNothingAndGivesTheWayBackToTheMenu) {
  AdsWorld w;
  EndRunWithPoints(w, 120);
  ASSERT_TRUE(w.Click("button_Triple"));
  ASSERT_TRUE(AdsWorld::net().CloseEarly());
  w.Frames(1);
  EXPECT_FALSE(Rewarded::tripleWatched);
  EXPECT_EQ(w.record().totalPoints, 120);
  EXPECT_EQ(w.record().rvWatched, 0);
  // The triple offer is not made again; only the control that leaves the screen comes back.
  EXPECT_FALSE(w.Shown("button_Triple"));
  EXPECT_TRUE(w.Shown("backToMainMenuButton"));
  w.Seconds(3);
  // Both units asked for again after the outcome.
  EXPECT_TRUE(w.BothReady());
}

TEST(RewardedFlow, ClosingTheReviveVideoEarlyGivesTheDeclineControlBack) {
  AdsWorld w;
  w.Seconds(1.1);
  ASSERT_TRUE(w.BothReady());
  StartRun(w);
  CrashAndWait(w);
  w.Seconds(2.1);  // past the offer's delay: the decline control has appeared
  ASSERT_TRUE(w.Shown("noThanksButton"));
  ASSERT_TRUE(w.Click("button_Revive"));
  ASSERT_FALSE(w.Shown("noThanksButton"));
  ASSERT_TRUE(AdsWorld::net().CloseEarly());
  w.Frames(1);
  EXPECT_FALSE(Rewarded::reviveWatched);
  EXPECT_FALSE(w.car().canDrive);
  EXPECT_TRUE(w.Shown("ReviveScreen"));
  EXPECT_TRUE(w.Shown("noThanksButton"));
  EXPECT_FALSE(w.Shown("backToMainMenuButton"));
  EXPECT_EQ(w.record().rvWatched, 0);
  ASSERT_TRUE(w.Click("noThanksButton"));
  EXPECT_TRUE(w.Shown("EndPlayScreen"));
}

TEST(RewardedFlow, ADisplayFailureGivesTheButtonsBack) {
  AdsWorld w;
  EndRunWithPoints(w, 120);
  ASSERT_TRUE(w.Click("button_Triple"));
  ASSERT_TRUE(AdsWorld::net().FailDisplay());
  w.Frames(1);
  EXPECT_FALSE(Rewarded::tripleWatched);
  EXPECT_EQ(w.record().rvWatched, 0);
  for (const char* button : {"button_Triple", "backToMainMenuButton"}) EXPECT_TRUE(w.Shown(button)) << button;
  for (const char* button : {"button_Revive", "noThanksButton"}) {
    EXPECT_TRUE(w.Obj(button).activeSelf()) << button;
  }
}

TEST(RewardedFlow, TheTripleRequestWinsWhenBothArePending) {
  AdsWorld w;
  w.Seconds(1.1);
  Rewarded::reviveWatched = true;
  w.rewarded().TripleButtonPressed();
  EXPECT_EQ(AdsWorld::net().showing(), std::optional<std::string>(Rewarded::tripleAdUnit.get()));
}

TEST(RewardedFlow, ARewardWithNoPendingRequestOnlyCountsTheVideo) {
  AdsWorld w;
  w.Seconds(1.1);
  const int requests = AdsWorld::net().loadRequests();
  w.rewarded().GiveRewardToTheUser();
  EXPECT_EQ(w.record().rvWatched, 1);
  EXPECT_EQ(w.record().totalPoints, 0);
  EXPECT_EQ(w.sounds().adWatchedSound->plays(), 0);
  EXPECT_EQ(AdsWorld::net().loadRequests(), requests);
}

// Seconds from a load failure to the reload it schedules (both units are asked for then).
double RetryDelay(AdsWorld& w) {
  const int before = AdsWorld::net().loadRequests();
  const double t0 = w.scene.time().time;
  w.rewarded().OnRewardedAdLoadFailedEvent(Rewarded::reviveAdUnit, sdk::AdError{204, "No Fill"});
  if (!w.Until([&] { return AdsWorld::net().loadRequests() >= before + 2; }, 70.0)) return -1.0;
  return w.scene.time().time - t0;
}

TEST(RewardedFlow, LoadFailuresBackOffUpTo64SecondsAndALoadResetsThem) {
  // Loads never answer here, so only the failures below schedule anything.
  AdsWorld w(AdsWorldOptions{.latency = 1e6});
  const double expected[] = {2, 4, 8, 16, 32, 64, 64, 64};
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_NEAR(RetryDelay(w), expected[i], 1.5 / 60.0) << "failure " << i + 1;
  }
  EXPECT_EQ(w.rewarded().retryAttempt, 8);
  w.rewarded().OnRewardedAdLoadedEvent(Rewarded::tripleAdUnit, sdk::AdInfo{});
  EXPECT_EQ(w.rewarded().retryAttempt, 0);
  EXPECT_NEAR(RetryDelay(w), 2.0, 1.5 / 60.0);
}

}  // namespace
}  // namespace bm
