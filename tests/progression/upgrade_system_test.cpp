// Run points, banking, the triple reward, the two upgrades with their prices, the menu texts and
// the alert pop-up.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "progression/upgrade_prices.hpp"
#include "support/economy_rig.hpp"

namespace bm {
namespace {

using test::EconomyRig;
using test::Returning;

// Runs purchases, whole runs and alerts on an UpgradeSystem inside an EconomyRig and compares the
// saved record with the menu texts. Purchases write to the file at once, while points of a run
// stay in memory until PlayEnded banks them and TriplePlayEndPointsOnAd adds the bonus. The later
// tests write to the file behind the system's back or call operations by name, because each
// operation must start from what the file holds and not from an older copy in memory.
const std::string kGold = "<sprite name=\"Icon_Gold\"> ";

TEST(UpgradeSystem, ANewPlayerSeesTheStartingMenu) {
  // Built without a record, so this is the first launch; the other tests pass one based on
  // Returning().
  EconomyRig rig;
  UpgradeSystem& u = *rig.upgrades;
  EXPECT_EQ(rig.Text(u.totalPointsText), "0");
  EXPECT_EQ(rig.Text(u.boostLevelText), "3");
  // Prices carry the Gold icon in front of the number, whereas the total above is a bare number.
  EXPECT_EQ(rig.Text(u.boostCostText), kGold + "300");
  EXPECT_EQ(rig.Text(u.distanceLevelText), "50m");
  EXPECT_EQ(rig.Text(u.distanceCostText), kGold + "300");
  EXPECT_EQ(rig.Text(u.carNameText), "ROAD SERVICE");
  EXPECT_EQ(u.displayCar, 1);
  EXPECT_EQ(rig.garage->showcaseCar(), 1);
  EXPECT_FALSE(rig.Shown(u.previousCarButton));
  EXPECT_TRUE(rig.Shown(u.nextCarButton));
  // The first launch shows the tutorial once and records that it did.
  EXPECT_TRUE(rig.tutorial->activeSelf());
  EXPECT_FALSE(rig.mainMenu->activeSelf());
  // The flag is already cleared in the file once startup is over, so the tutorial does not depend
  // on a later save to stay away next time.
  EXPECT_FALSE(rig.Saved().firstGameLaunch);
}

TEST(UpgradeSystem, AReturningPlayerGetsNoTutorial) {
  EconomyRig rig(Returning());
  EXPECT_FALSE(rig.tutorial->activeSelf());
  EXPECT_TRUE(rig.mainMenu->activeSelf());
}

// Each case starts from a record, runs purchases and checks the record and the alert after them.
struct PurchaseCase {
  const char* what;
  // Edits a Returning() record, which starts at boost level 3 and distance level 50 with both
  // prices at 300.
  std::function<void(SaveData&)> setup;
  // Called in order on the same rig, so a later purchase pays the price that the earlier one set.
  std::vector<void (UpgradeSystem::*)()> buys;
  std::function<void(const SaveData&)> check;
  // Holds for the whole case: a refused case expects the alert and no buy sound at all, so paid
  // and refused purchases cannot be mixed in one row.
  bool refused;
};

TEST(UpgradeSystem, PurchasesFollowThePriceRules) {
  using U = UpgradeSystem;
  // Two prices are fixed: boost level 4 and distance level 55 are each followed by a price of 500.
  // Elsewhere in these rows the next price comes from the rule or stays as it was. Each purchase
  // also looks at the other upgrade, which is why buying one can change the price of the other.
  const PurchaseCase cases[] = {
      {"boost 4 costs 300 and fixes the next price at 500",
       [](SaveData& d) { d.totalPoints = 300; },
       {&U::BuyBoostLevel},
       [](const SaveData& d) {
         EXPECT_EQ(d.totalPoints, 0);
         EXPECT_EQ(d.boostLevel, 4);
         EXPECT_EQ(d.boostCost, 500);
       },
       false},
      {"boost 5 then costs 500 and the rule gives 343 at distance 50",
       [](SaveData& d) { d.totalPoints = 800; },
       {&U::BuyBoostLevel, &U::BuyBoostLevel},
       [](const SaveData& d) {
         // 800 pays 300 for the first step and the fixed 500 for the second, leaving nothing. A
         // wrong second price would leave Gold over or cause a refusal.
         EXPECT_EQ(d.totalPoints, 0);
         EXPECT_EQ(d.boostLevel, 5);
         EXPECT_EQ(d.boostCost, 343);
       },
       false},
      {"distance 55 costs 300 and fixes the next price at 500",
       [](SaveData& d) { d.totalPoints = 300; },
       {&U::BuyDistanceLevel},
       [](const SaveData& d) {
         EXPECT_EQ(d.distanceLevel, 55);
         EXPECT_EQ(d.distanceCost, 500);
       },
       false},
      {"distance 60 then costs 500 and the rule gives 1761",
       [](SaveData& d) { d.totalPoints = 800; },
       {&U::BuyDistanceLevel, &U::BuyDistanceLevel},
       [](const SaveData& d) {
         EXPECT_EQ(d.totalPoints, 0);
         EXPECT_EQ(d.distanceLevel, 60);
         EXPECT_EQ(d.distanceCost, 1761);
       },
       false},
      {"a distance purchase at boost level 4 puts the boost price back to 500",
       [](SaveData& d) {
         d.totalPoints = 2000;
         d.boostLevel = 4;
         // A planted price that is neither the fixed 500 nor the starting 300, so finding 500
         // afterwards proves that the distance purchase reset it.
         d.boostCost = 77;
         d.distanceLevel = 60;
         d.distanceCost = 1761;
       },
       {&U::BuyDistanceLevel},
       [](const SaveData& d) {
         EXPECT_EQ(d.boostCost, 500);
         EXPECT_EQ(d.distanceCost, 1806);
         // 2000 minus the 1761 paid. The new distance price of 1806 applies to the next purchase,
         // not this one.
         EXPECT_EQ(d.totalPoints, 239);
       },
       false},
      {"a boost purchase at distance level 55 puts the distance price back to 500",
       [](SaveData& d) {
         d.totalPoints = 343;
         d.boostLevel = 4;
         d.boostCost = 343;
         d.distanceLevel = 55;
         // Planted like the 77 above: the boost purchase must replace it with the fixed price of
         // distance level 55.
         d.distanceCost = 12;
       },
       {&U::BuyBoostLevel},
       [](const SaveData& d) {
         EXPECT_EQ(d.distanceCost, 500);
         EXPECT_EQ(d.boostLevel, 5);
         // The next price is worked out from the level just reached, 5, and from the current
         // distance level, so both upgrades enter into it.
         EXPECT_EQ(d.boostCost, upgrade_prices::BoostPrice(5, 55));
       },
       false},
      {"a boost purchase leaves the distance price alone",
       [](SaveData& d) {
         d.totalPoints = 1000;
         // Not the level with the fixed price, so the boost purchase has no reason to touch the
         // distance price.
         d.distanceLevel = 100;
         d.distanceCost = 2125;
       },
       {&U::BuyBoostLevel},
       [](const SaveData& d) { EXPECT_EQ(d.distanceCost, 2125); },
       false},
      {"one Gold short of the boost price is refused",
       [](SaveData& d) { d.totalPoints = 299; },
       {&U::BuyBoostLevel},
       [](const SaveData& d) {
         EXPECT_EQ(d.totalPoints, 299);
         EXPECT_EQ(d.boostLevel, 3);
         // The price has to survive a refusal too; recalculating it here would change the cost
         // without anything having been bought.
         EXPECT_EQ(d.boostCost, 300);
       },
       true},
      {"one Gold short of the distance price is refused",
       [](SaveData& d) { d.totalPoints = 299; },
       {&U::BuyDistanceLevel},
       [](const SaveData& d) {
         EXPECT_EQ(d.totalPoints, 299);
         EXPECT_EQ(d.distanceLevel, 50);
         EXPECT_EQ(d.distanceCost, 300);
       },
       true},
  };
  for (const PurchaseCase& c : cases) {
    SCOPED_TRACE(c.what);
    SaveData start = Returning();
    c.setup(start);
    EconomyRig rig(start);
    // A baseline after startup, so the sound checks count the purchases of this case alone.
    const int buySounds = rig.Plays(rig.sounds->buySound);
    for (auto buy : c.buys) (rig.upgrades->*buy)();
    const SaveData saved = rig.Saved();
    c.check(saved);
    EXPECT_EQ(rig.Shown(rig.upgrades->alertPP), c.refused);
    if (c.refused) {
      EXPECT_EQ(rig.Text(rig.upgrades->alertPPText), "Not enough Gold to buy Upgrade!");
      EXPECT_EQ(rig.Plays(rig.sounds->buySound), buySounds);
    } else {
      // One sound for each purchase, so a case with two purchases also fails if either was
      // refused.
      EXPECT_EQ(rig.Plays(rig.sounds->buySound), buySounds + static_cast<int>(c.buys.size()));
    }
    // The menu shows what the file holds.
    EXPECT_EQ(rig.Text(rig.upgrades->totalPointsText), std::to_string(saved.totalPoints));
    // The expected texts are built from the saved values, so a menu left at an old price fails
    // even when the file is right.
    EXPECT_EQ(rig.Text(rig.upgrades->boostCostText), kGold + std::to_string(saved.boostCost));
    EXPECT_EQ(rig.Text(rig.upgrades->distanceLevelText), std::to_string(saved.distanceLevel) + "m");
    EXPECT_EQ(rig.Text(rig.upgrades->distanceCostText), kGold + std::to_string(saved.distanceCost));
  }
}

TEST(UpgradeSystem, TheLevelsReachTheCarAndTheRoad) {
  SaveData d = Returning();
  // The levels are handed on as stored: 0 stays 0 and 2000 stays 2000. The car is the exception,
  // sent as its number minus one.
  d.boostLevel = 0;
  d.distanceLevel = 2000;
  d.currentCar = 2;
  d.myCars = 2;
  EconomyRig rig(d);
  EXPECT_EQ(rig.upgrades->SendBoostLimit(), 0);
  EXPECT_EQ(rig.upgrades->SendDistanceLevel(), 2000);
  EXPECT_EQ(rig.upgrades->SendCurrentCar(), 1);
}

TEST(UpgradeSystem, ARunOf120PointsIsBankedAndTripled) {
  SaveData d = Returning();
  d.totalPoints = 1000;
  d.highestScore = 50;
  EconomyRig rig(d);
  UpgradeSystem& u = *rig.upgrades;
  u.PlayStarted();
  EXPECT_EQ(rig.Plays(rig.sounds->drivingSound), 1);
  u.IncreasePointsByPropValue(2, 3);  // 20
  u.IncreasePointsByPropValue(1, 4);  // 35
  u.IncreasePointsByPropValue(3, 0);  // 15
  u.IncreasePointsByPropValue(5, 2);  // 40
  u.IncreasePointsByPropValue(1, 0);  // 5
  u.IncreasePointsByPropValue(1, 1);  // 5
  // 20 + 35 + 15 + 40 + 5 + 5, the sum of the six hits above.
  EXPECT_EQ(u.duringPlayPoints, 120);
  // Holds the value of the last prop hit, not a sum.
  EXPECT_EQ(u.propValue, 5);
  EXPECT_EQ(rig.Text(u.duringPlayText), "120");
  EXPECT_EQ(u.duringPlaySmashed, 6);
  EXPECT_EQ(rig.Labels(), 6u) << "one floating label per smashed prop";
  EXPECT_EQ(rig.Plays(rig.sounds->hitSounds[0]), 6);
  EXPECT_EQ(rig.Saved().totalPoints, 1000) << "nothing is saved during a run";

  u.PlayEnded();
  EXPECT_EQ(rig.Text(u.totalGoldText), "120");
  EXPECT_EQ(rig.Text(u.highestScoreText), "120");
  EXPECT_EQ(rig.Text(u.objectsSmashedText), "6");
  // Ending the run banks its points once: 1000 + 120.
  EXPECT_EQ(rig.Saved().totalPoints, 1120);

  // Has to follow PlayEnded, because it adds just the two missing shares: 120 * 2 = 240 on top of
  // the 1120 already saved gives 1360. Adding the full 360 would pay the run four times.
  u.TriplePlayEndPointsOnAd();
  const SaveData saved = rig.Saved();
  EXPECT_EQ(rig.Text(u.totalGoldText), "360");
  EXPECT_EQ(rig.Text(u.alertPPText), "240 BONUS POINTS ADDED!");
  EXPECT_TRUE(rig.Shown(u.alertPP));
  EXPECT_EQ(saved.totalPoints, 1360);
  // The tripled result counts as the score, so the record rises again from 120 to 360.
  EXPECT_EQ(saved.highestScore, 360);
  EXPECT_EQ(rig.Text(u.highestScoreText), "360");
  EXPECT_EQ(saved.rvWatched, 1);
}

TEST(UpgradeSystem, APropOutsideTheValueTableChangesNothing) {
  EconomyRig rig(Returning());
  UpgradeSystem& u = *rig.upgrades;
  u.PlayStarted();
  // Sets run from 1 to 6 and kinds from 0 to 5, so the pairs step just past each limit, and the
  // last one takes both extremes.
  const std::pair<int32_t, int32_t> outside[] = {{0, 0}, {7, 1}, {1, 6}, {1, -1}, {INT_MAX, INT_MIN}};
  for (const auto& [set, kind] : outside) u.IncreasePointsByPropValue(set, kind);
  // By name too, as an outside caller would reach it.
  rig.upgrades->CallOperation("IncreasePointsByPropValue", engine::OperationArgs({"9", "3"}));
  // A refused prop must leave no trace: no points, no smashed count, no label and no hit sound.
  // The end screen would otherwise count props that earned nothing.
  EXPECT_EQ(u.duringPlayPoints, 0);
  EXPECT_EQ(u.duringPlaySmashed, 0);
  EXPECT_EQ(rig.Labels(), 0u);
  EXPECT_EQ(rig.Plays(rig.sounds->hitSounds[0]), 0);
}

TEST(UpgradeSystem, GoldAndPointsSaturateInsteadOfWrapping) {
  SaveData d = Returning();
  d.totalPoints = INT_MAX - 100;
  EconomyRig rig(d);
  UpgradeSystem& u = *rig.upgrades;
  u.PlayStarted();
  // Set directly, after PlayStarted, to leave room for just 10 more points; the next prop is worth
  // more than that and must stop at INT_MAX.
  u.duringPlayPoints = INT_MAX - 10;
  u.IncreasePointsByPropValue(6, 5);
  EXPECT_EQ(u.duringPlayPoints, INT_MAX);
  u.PlayEnded();
  EXPECT_EQ(rig.Saved().totalPoints, INT_MAX);
  u.TriplePlayEndPointsOnAd();
  EXPECT_EQ(rig.Saved().totalPoints, INT_MAX);
  EXPECT_EQ(rig.Saved().highestScore, INT_MAX);
  // The bonus is twice the run's points, which would overflow as well, so it is capped before it
  // is shown.
  EXPECT_EQ(rig.Text(u.alertPPText), std::to_string(INT_MAX) + " BONUS POINTS ADDED!");
}

TEST(UpgradeSystem, TheRevivedVideoIsCounted) {
  EconomyRig rig(Returning());
  rig.upgrades->PlayerRevivedIncreaseRVWatched();
  rig.upgrades->PlayerRevivedIncreaseRVWatched();
  EXPECT_EQ(rig.Saved().rvWatched, 2);
}

TEST(UpgradeSystem, TheAlertClosesWhenItsThreeSecondsRunOut) {
  EconomyRig rig(Returning());
  rig.upgrades->BuyBoostLevel();  // 0 Gold: refused
  EXPECT_TRUE(rig.Shown(rig.upgrades->alertPP));
  EXPECT_EQ(rig.timer->reason, "AlertPP");
  EXPECT_TRUE(rig.timer->activateTimer);
  EXPECT_FLOAT_EQ(rig.timer->secondLeft, 3.0f);
  // The alert is still up after 150 steps and gone after one more, so closing early or a step late
  // both fail.
  test::RunSteps(rig.scene, 150);
  EXPECT_TRUE(rig.Shown(rig.upgrades->alertPP));
  test::RunSteps(rig.scene, 1);
  EXPECT_FALSE(rig.Shown(rig.upgrades->alertPP));
}

TEST(UpgradeSystem, EveryChangeReloadsSoAnotherWritersChangeSurvives) {
  SaveData d = Returning();
  d.totalPoints = 5000;
  EconomyRig rig(d);
  // Another component changes the file between two calls of the upgrade system.
  SaveData other = rig.Saved();
  // Fields that no purchase touches. If the system saved the copy it loaded at startup, they would
  // fall back to their old values.
  other.muteMusic = 1;
  other.UniqueUserID = "someone";
  SaveSystem::Save(other);
  rig.upgrades->BuyBoostLevel();
  // Browsing sits between the two purchases so that its own load and save are covered as well.
  rig.upgrades->ShowNextCar();
  rig.upgrades->BuyDistanceLevel();
  const SaveData saved = rig.Saved();
  EXPECT_EQ(saved.muteMusic, 1);
  EXPECT_EQ(saved.UniqueUserID, "someone");
  EXPECT_EQ(saved.boostLevel, 4);
  EXPECT_EQ(saved.distanceLevel, 55);
}

TEST(UpgradeSystem, ChecksCalledByNameWorkOnAFreshCopy) {
  SaveData d = Returning();
  d.myCars = 3;
  EconomyRig rig(d);
  engine::Component* c = rig.scene.FindWithTag("GM")->FindComponent("UpgradeSystem");
  ASSERT_NE(c, nullptr);
  rig.upgrades->ShowNextCar();  // car 2 is owned: selected, and the copy is now this call's
  // Another component saves in between; then each check is invoked from outside.
  SaveData other = rig.Saved();
  other.muteSounds = 1;
  // Written without its matching price, so the fixed 500 can reach the file through the check
  // called below.
  other.boostLevel = 4;
  // Equal to the current distance level, so DistanceLevelEvents finds a milestone to report
  // without a purchase.
  other.eventData = std::vector<int32_t>{50};
  other.isEventOnce = std::vector<bool>{false};
  SaveSystem::Save(other);
  for (const char* op : {"CheckIfCarUnlocked", "CheckIfUpgradeCostIsFixed", "DistanceLevelEvents", "CarBuyEvents"}) {
    c->CallOperation(op);
    // Checked after each operation, so a failure names the one that saved stale data.
    EXPECT_EQ(rig.Saved().muteSounds, 1) << op << " wrote back an old copy";
  }
  const SaveData saved = rig.Saved();
  EXPECT_EQ(saved.currentCar, rig.upgrades->displayCar);
  EXPECT_EQ(saved.boostCost, 500) << "the fixed price of boost level 4 reaches the file";
  // The flag list is optional; reading its first entry on the next line needs it to be present.
  ASSERT_TRUE(saved.isEventOnce);
  EXPECT_TRUE((*saved.isEventOnce)[0]) << "the reported flag reaches the file";
}

TEST(UpgradeSystem, OperationsAreReachableByName) {
  SaveData d = Returning();
  d.totalPoints = 300;
  EconomyRig rig(d);
  engine::Component* c = rig.scene.FindWithTag("GM")->FindComponent("UpgradeSystem");
  ASSERT_NE(c, nullptr);
  c->CallOperation("BuyBoostLevel");
  EXPECT_EQ(rig.Saved().boostLevel, 4);
  // Arguments arrive as separate words and the alert joins them with a space.
  c->CallOperation("ShowAlertPP", engine::OperationArgs({"Hello", "there"}));
  EXPECT_EQ(rig.Text(rig.upgrades->alertPPText), "Hello there");
  for (const char* op : {"BuyDistanceLevel", "ShowNextCar", "ShowPreviousCar", "BuyNewCar", "OffertoroUnlockNewCarSkin",
                         "PlayStarted", "PlayEnded", "TriplePlayEndPointsOnAd", "PlayerRevivedIncreaseRVWatched",
                         "HideAlertPP", "RefreshUI", "SendBoostLimit", "SendDistanceLevel", "SendCurrentCar"}) {
    // Asks whether the name is registered and does not run the operation, so a renamed or
    // forgotten entry fails here without side effects.
    EXPECT_TRUE(c->HasOperation(op)) << op;
  }
}

}  // namespace
}  // namespace bm
