// The car roster: the four garage states and their texts, browsing, buying, the offerwall
// reward and the milestone events.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "platform/engine/log.hpp"
#include "support/economy_rig.hpp"

namespace bm {
namespace {

using test::EconomyRig;
using test::Returning;

// Starts an EconomyRig from a prepared SaveData, drives its UpgradeSystem through the arrows,
// purchases and offerwall reward, and checks where the effect lands. A test edits the record
// first, because the rig takes it at construction. Results are then read from the saved file
// through Saved(), from the menu texts and panels, and from the recorded analytics events. The
// milestone tests add threshold lists paired by index with sent flags, and the last test feeds car
// numbers outside the valid range.
enum class State { Owned, ForSale, LockedWithinReach, LockedOutOfReach };

struct Panels {
  bool lock, buy, price, minimum;
};

// The result is a snapshot of what is shown at the moment of the call, so it has to be taken again
// after any action that may change the menu.
Panels PanelsOf(const EconomyRig& rig) {
  const UpgradeSystem& u = *rig.upgrades;
  return {rig.Shown(u.carLockIcon), rig.Shown(u.buyCarButton), rig.Shown(u.carCostDisplay),
          rig.Shown(u.minCarUnlockSetObj)};
}

// Browses from the selected car to `car`.
void BrowseTo(EconomyRig& rig, int car) {
  // The longest trip, between cars 1 and 70, takes 69 steps. The bound of 140 ends the loop when
  // an arrow stops moving the display, so callers must check displayCar themselves. Browsing has a
  // side effect: an owned car passed on the way becomes the selected one.
  for (int i = 0; i < 140 && rig.upgrades->displayCar != car; ++i) {
    if (rig.upgrades->displayCar < car) {
      rig.upgrades->ShowNextCar();
    } else {
      rig.upgrades->ShowPreviousCar();
    }
  }
}

TEST(CarRoster, TheFourGarageStates) {
  struct Case {
    const char* what;
    int32_t myCars, distanceLevel, currentCar, browseTo;
    State state;
    // The text is compared for ForSale rows, and minimumText for LockedOutOfReach rows. The other
    // rows fill these fields without their being checked.
    const char* costText;
    const char* minimumText;
  };
  // The rows follow three questions. Cars up to myCars are owned; car myCars + 1 is for sale if
  // the fuel level meets its minimum; any other car is locked, and the minimum appears while the
  // fuel is too low. With 12 cars, 195 fuel leaves car 13 locked with a 200 minimum, while 200
  // fuel clears that minimum even for car 14.
  const Case cases[] = {
      {"a new player's next car is for sale", 1, 50, 1, 2, State::ForSale, "3000", ""},
      {"an owned car", 5, 50, 5, 3, State::Owned, "", ""},
      {"beyond the next car, within reach", 1, 50, 1, 3, State::LockedWithinReach, "", ""},
      {"the next car with too little fuel", 12, 195, 12, 13, State::LockedOutOfReach, "",
       "MINIMUM 200 FUEL REQUIRED TO BUY"},
      {"beyond the next car with enough fuel shows no minimum", 12, 200, 12, 14, State::LockedWithinReach, "", ""},
      {"tier 3 minimum", 23, 200, 23, 24, State::LockedOutOfReach, "", "MINIMUM 400 FUEL REQUIRED TO BUY"},
      {"tier 6 minimum", 56, 1795, 56, 57, State::LockedOutOfReach, "", "MINIMUM 1800 FUEL REQUIRED TO BUY"},
      {"far beyond in a higher tier", 1, 50, 1, 30, State::LockedOutOfReach, "", "MINIMUM 400 FUEL REQUIRED TO BUY"},
      {"the last car for sale", 69, 1800, 69, 70, State::ForSale, "630000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveData d = Returning();
    d.myCars = c.myCars;
    d.distanceLevel = c.distanceLevel;
    d.currentCar = c.currentCar;
    EconomyRig rig(d);
    BrowseTo(rig, c.browseTo);
    // BrowseTo gives up silently, and the checks below would blame the wrong car if it had stopped
    // early, so this one ends the test.
    ASSERT_EQ(rig.upgrades->displayCar, c.browseTo);
    const Panels p = PanelsOf(rig);
    switch (c.state) {
      case State::Owned:
        EXPECT_FALSE(p.lock || p.buy || p.price);
        EXPECT_EQ(rig.Saved().currentCar, c.browseTo) << "an owned car on display is the selected car";
        break;
      case State::ForSale:
        EXPECT_FALSE(p.lock);
        EXPECT_TRUE(p.buy && p.price);
        EXPECT_EQ(rig.Text(rig.upgrades->carCostText), c.costText);
        break;
      case State::LockedWithinReach:
        EXPECT_TRUE(p.lock);
        // The minimum panel is what separates the two locked states: hidden here, shown in
        // LockedOutOfReach.
        EXPECT_FALSE(p.buy || p.price || p.minimum);
        break;
      case State::LockedOutOfReach:
        EXPECT_TRUE(p.lock && p.minimum);
        EXPECT_FALSE(p.buy || p.price);
        EXPECT_EQ(rig.Text(rig.upgrades->minCarUnlockSetText), c.minimumText);
        break;
    }
    // These rows start with the newest owned car selected and browse upwards, so they pass no
    // owned car that could change the selection on the way.
    if (c.state != State::Owned) {
      EXPECT_EQ(rig.Saved().currentCar, c.currentCar) << "a locked car is not selected";
    }
    // The name table is indexed by the car number itself, unlike SendCurrentCar, which returns the
    // number minus one.
    EXPECT_EQ(rig.Text(rig.upgrades->carNameText), *DefaultCarNames()[static_cast<size_t>(c.browseTo)]);
    EXPECT_EQ(rig.garage->showcaseCar(), c.browseTo);
  }
}

TEST(CarRoster, BuyingTheFuelTurnsTheDisplayedCarForSaleWithoutBrowsing) {
  SaveData d = Returning();
  d.myCars = 12;
  d.currentCar = 12;
  d.distanceLevel = 195;
  d.distanceCost = 4000;
  // Exactly the price of one fuel step, which raises 195 to the 200 that car 13 needs. Being for
  // sale depends on ownership and fuel, not on having the Gold, so the buy button appears although
  // the money is spent.
  d.totalPoints = 4000;
  EconomyRig rig(d);
  rig.upgrades->ShowNextCar();
  // Confirms that the car starts out locked by fuel; without this the later checks could pass with
  // no change having happened.
  ASSERT_TRUE(PanelsOf(rig).minimum);
  rig.upgrades->BuyDistanceLevel();
  const Panels p = PanelsOf(rig);
  EXPECT_EQ(rig.Saved().distanceLevel, 200);
  EXPECT_FALSE(p.lock);
  EXPECT_TRUE(p.buy && p.price);
  EXPECT_EQ(rig.Text(rig.upgrades->carCostText), "39000");
}

TEST(CarRoster, BuyingAtExactlyThePriceOwnsAndSelectsTheCar) {
  SaveData d = Returning();
  // The price of car 2, so the purchase must accept equality and leave 0. The next test takes the
  // other side of the limit with 2999.
  d.totalPoints = 3000;
  EconomyRig rig(d);
  rig.upgrades->ShowNextCar();
  // Counted just before the purchase, so the check below measures the sound of this one action.
  const int buys = rig.Plays(rig.sounds->buySound);
  rig.upgrades->BuyNewCar();
  const SaveData saved = rig.Saved();
  EXPECT_EQ(saved.totalPoints, 0);
  EXPECT_EQ(saved.myCars, 2);
  EXPECT_EQ(saved.currentCar, 2);
  EXPECT_EQ(rig.upgrades->SendCurrentCar(), 1) << "the next run drives model position 1";
  EXPECT_EQ(rig.Plays(rig.sounds->buySound), buys + 1);
  EXPECT_FALSE(PanelsOf(rig).buy);
  EXPECT_EQ(rig.Text(rig.upgrades->totalPointsText), "0");
}

TEST(CarRoster, OneGoldShortIsRefused) {
  SaveData d = Returning();
  d.totalPoints = 2999;
  EconomyRig rig(d);
  rig.upgrades->ShowNextCar();
  rig.upgrades->BuyNewCar();
  // A refusal must leave Gold, ownership and selection as they were, with the alert as the visible
  // result.
  const SaveData saved = rig.Saved();
  EXPECT_EQ(saved.totalPoints, 2999);
  EXPECT_EQ(saved.myCars, 1);
  EXPECT_EQ(saved.currentCar, 1);
  EXPECT_EQ(rig.Text(rig.upgrades->alertPPText), "Not enough Gold to buy Car!");
  EXPECT_TRUE(PanelsOf(rig).buy) << "still for sale";
}

TEST(CarRoster, BrowsingBackToAnOwnedCarSelectsIt) {
  SaveData d = Returning();
  d.myCars = 4;
  d.currentCar = 4;
  EconomyRig rig(d);
  rig.upgrades->ShowPreviousCar();
  rig.upgrades->ShowPreviousCar();
  // Two steps back from car 4 pass car 3 and stop at car 2. Both are owned, so the selection
  // follows the display without a separate confirm action.
  EXPECT_EQ(rig.Saved().currentCar, 2);
  EXPECT_EQ(rig.upgrades->SendCurrentCar(), 1);
  EXPECT_EQ(rig.Plays(rig.sounds->buttonSound), 2);
}

TEST(CarRoster, TheArrowsHideAtTheEndsAndBrowsingNeverLeavesTheRoster) {
  SaveData d = Returning();
  d.myCars = 70;
  // One step before the end, so the same rig shows the next arrow both visible and hidden.
  d.currentCar = 69;
  d.distanceLevel = 1800;
  EconomyRig rig(d);
  UpgradeSystem& u = *rig.upgrades;
  EXPECT_TRUE(rig.Shown(u.nextCarButton));
  u.ShowNextCar();
  EXPECT_EQ(u.displayCar, 70);
  EXPECT_FALSE(rig.Shown(u.nextCarButton));
  EXPECT_TRUE(rig.Shown(u.previousCarButton));
  // Past the end by name: logged, nothing changes.
  u.CallOperation("ShowNextCar");
  // The displayed, showcased and saved cars must stay in agreement when a step is refused; moving
  // just one of them would leave the garage showing a car other than the one driven.
  EXPECT_EQ(u.displayCar, 70);
  EXPECT_EQ(rig.garage->showcaseCar(), 70);
  EXPECT_EQ(rig.Saved().currentCar, 70);

  BrowseTo(rig, 1);
  EXPECT_FALSE(rig.Shown(u.previousCarButton));
  // The direct call bypasses the hidden button, so the lower limit has to be held by the method
  // itself.
  u.ShowPreviousCar();
  EXPECT_EQ(u.displayCar, 1);
}

TEST(CarRoster, ACarMissingFromShortTablesIsNeverBought) {
  SaveData d = Returning();
  d.totalPoints = INT_MAX;
  // Keeps indexes 0 and 1, so car 2 has neither a price nor a name. The maximum Gold rules out a
  // refusal for lack of money.
  d.carCost.resize(2);
  d.carNames.resize(2);
  EconomyRig rig(d);
  rig.upgrades->ShowNextCar();
  EXPECT_EQ(rig.Text(rig.upgrades->carNameText), "");
  rig.upgrades->BuyNewCar();
  const SaveData saved = rig.Saved();
  EXPECT_EQ(saved.myCars, 1);
  EXPECT_EQ(saved.totalPoints, INT_MAX);
}

TEST(CarRoster, TheOfferwallUnlocksTheNextCarByName) {
  EconomyRig rig(Returning());
  engine::Component* c = rig.scene.FindWithTag("GM")->FindComponent("UpgradeSystem");
  ASSERT_NE(c, nullptr);
  c->CallOperation("OffertoroUnlockNewCarSkin");
  c->CallOperation("OffertoroUnlockNewCarSkin");
  const SaveData saved = rig.Saved();
  EXPECT_EQ(saved.myCars, 3);
  EXPECT_EQ(saved.unlockedCarsUsingOffertoro, 2);
  EXPECT_EQ(saved.totalPoints, 0) << "free";
  EXPECT_EQ(rig.Text(rig.upgrades->alertPPText), "Congrats! New Car skin Unlocked!");
  // The second value is the running count of offerwall unlocks after each grant, so two calls give
  // 1 and then 2, in that order.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"BR_Player_Unlocked_NewCarSkin_Using_Offertoro", "1"}, {"BR_Player_Unlocked_NewCarSkin_Using_Offertoro", "2"}};
  EXPECT_EQ(rig.analytics->events, expected);
}

TEST(CarRoster, TheOfferwallRewardOnTheDisplayedNextCarOwnsAndSelectsIt) {
  EconomyRig rig(Returning());
  rig.upgrades->ShowNextCar();
  rig.upgrades->OffertoroUnlockNewCarSkin();
  // Car 2 was on display when it became owned, so it is selected at once, without another arrow
  // press.
  EXPECT_EQ(rig.Saved().currentCar, 2);
  EXPECT_FALSE(PanelsOf(rig).buy);
}

TEST(CarRoster, TheOfferwallWithEveryCarOwnedStillCounts) {
  SaveData d = Returning();
  d.myCars = 70;
  d.currentCar = 70;
  EconomyRig rig(d);
  rig.upgrades->OffertoroUnlockNewCarSkin();
  // The grant adds one to myCars even from 70, and the unlock counter and the event go with it.
  EXPECT_EQ(rig.Saved().myCars, 71);
  EXPECT_EQ(rig.Saved().unlockedCarsUsingOffertoro, 1);
  ASSERT_EQ(rig.analytics->events.size(), 1u);
}

TEST(Milestones, EachListedDistanceIsReportedOnceWhenReached) {
  SaveData d = Returning();
  d.totalPoints = 1000000;
  // Thresholds and flags are paired by index, and the list need not be sorted.
  d.eventData = std::vector<int32_t>{100, 150, 60};
  d.isEventOnce = std::vector<bool>{false, false, true};  // 60 was reached before the list came
  auto rig = std::make_unique<EconomyRig>(d);
  auto buyTo = [&](int level) {
    // A purchase adds 5 levels, so going from 50 to 95 takes nine. The bound ends the loop if
    // purchases are refused, and the check after it then fails.
    for (int i = 0; i < 100 && rig->Saved().distanceLevel < level; ++i) rig->upgrades->BuyDistanceLevel();
    ASSERT_EQ(rig->Saved().distanceLevel, level);
  };
  buyTo(95);
  EXPECT_TRUE(rig->analytics->events.empty());
  buyTo(100);
  using Events = std::vector<std::pair<std::string, std::string>>;
  // The name carries the threshold reached; the value is the number of reward videos watched, 0
  // here and 4 in the second half.
  EXPECT_EQ(rig->analytics->events, (Events{{"BR_Player_Reached_100_DistanceLevel", "0"}}));
  EXPECT_EQ(rig->Saved().isEventOnce, (std::vector<bool>{true, false, true}));
  buyTo(105);
  EXPECT_EQ(rig->analytics->events.size(), 1u);

  // A new process keeps the flags.
  SaveData later = rig->Saved();
  // The old rig goes away before its successor is built; the record was copied out first, since
  // Saved() needs the rig.
  rig.reset();
  later.rvWatched = 4;
  rig = std::make_unique<EconomyRig>(later);
  buyTo(150);
  // The new rig starts with an empty event list, so a repeat of the 100 milestone would show up
  // here beside the 150 one.
  EXPECT_EQ(rig->analytics->events, (Events{{"BR_Player_Reached_150_DistanceLevel", "4"}}));
}

TEST(Milestones, ARefusedPurchaseSendsNothingNew) {
  SaveData d = Returning();
  d.distanceLevel = 100;
  d.eventData = std::vector<int32_t>{100};
  d.isEventOnce = std::vector<bool>{true};
  EconomyRig rig(d);
  rig.upgrades->BuyDistanceLevel();  // no Gold
  EXPECT_TRUE(rig.analytics->events.empty());
}

TEST(Milestones, CarsOwnedAreReportedAtThePurchaseThatReachesThem) {
  SaveData d = Returning();
  d.totalPoints = 3000;
  d.rvWatched = 2;
  // Buying car 2 brings myCars to 2, which matches the first and third entries and leaves 5
  // waiting.
  d.carEventData = std::vector<int32_t>{2, 5, 2};
  d.isCarEventOnce = std::vector<bool>{false, false, false};
  EconomyRig rig(d);
  rig.upgrades->ShowNextCar();
  rig.upgrades->BuyNewCar();
  using Events = std::vector<std::pair<std::string, std::string>>;
  // A threshold listed twice is sent twice.
  EXPECT_EQ(rig.analytics->events, (Events{{"BR_Player_Reached_2_MyCars", "2"}, {"BR_Player_Reached_2_MyCars", "2"}}));
  EXPECT_EQ(rig.Saved().isCarEventOnce, (std::vector<bool>{true, false, true}));
}

TEST(Milestones, AListWithoutFlagsSendsNothingAndReadsNothingPastTheFlags) {
  SaveData d = Returning();
  d.totalPoints = 300;
  // Two thresholds share one flag: the purchase from 50 to 55 reports the first, and the second is
  // skipped because it has no flag at its index.
  d.eventData = std::vector<int32_t>{55, 55};
  d.isEventOnce = std::vector<bool>{false};
  d.carEventData = std::vector<int32_t>{1};
  EconomyRig rig(d);
  rig.upgrades->BuyDistanceLevel();
  rig.upgrades->OffertoroUnlockNewCarSkin();
  using Events = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(rig.analytics->events, (Events{{"BR_Player_Reached_55_DistanceLevel", "0"},
                                           {"BR_Player_Unlocked_NewCarSkin_Using_Offertoro", "1"}}));
}

// A record from elsewhere (another build, an edited file) may name cars the roster lacks: the
// values are brought into the roster with a warning, so the garage and the run have a car.
TEST(CarRoster, CarsOutsideTheRosterAreBroughtIntoIt) {
  struct Case {
    int32_t currentCar, myCars;
    int32_t expectedCurrent, expectedMine;
  };
  // The two values are limited to 1..kCarCount independently, without comparing them: INT_MAX with
  // INT_MIN becomes the last car selected with one car owned.
  const Case cases[] = {
      {0, 0, 1, 1}, {-5, 1, 1, 1}, {71, 200, kCarCount, kCarCount}, {INT_MAX, INT_MIN, kCarCount, 1},
      {3, 5, 3, 5},  // in range: left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.currentCar) + " / " + std::to_string(c.myCars));
    SaveData d = Returning();
    d.currentCar = c.currentCar;
    d.myCars = c.myCars;
    // The record is corrected while the rig is being built, so the capture is emptied before that
    // and taken right after it.
    log::ClearCaptured();
    EconomyRig rig(d);
    const std::vector<std::string> lines = log::TakeCaptured();
    const auto logged = [&](const std::string& text) {
      return std::any_of(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_EQ(rig.upgrades->saveData.currentCar, c.expectedCurrent);
    EXPECT_EQ(rig.upgrades->saveData.myCars, c.expectedMine);
    EXPECT_EQ(rig.upgrades->displayCar, c.expectedCurrent);
    EXPECT_EQ(rig.upgrades->SendCurrentCar(), c.expectedCurrent - 1) << "the run's car model";
    // The warning must appear exactly when a value was changed: {-5, 1} logs it for the selected
    // car alone, {3, 5} stays silent.
    EXPECT_EQ(logged("outside the roster"), c.currentCar != c.expectedCurrent || c.myCars != c.expectedMine);
    EXPECT_FALSE(logged("there is no showcase car"));
  }
}

}  // namespace
}  // namespace bm
