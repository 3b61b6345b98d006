/*
 * Keeps the player's economy in saveData, a working copy of the stored record that Load replaces
 * whole and Save writes back. A run opens with PlayStarted, gathers points in duringPlayPoints and
 * is banked by PlayEnded, after which TriplePlayEndPointsOnAd can add two more shares. An upgrade
 * purchase takes the stored cost, raises the level and then works out the next price from the new
 * level. displayCar is the car on view, while saveData.currentCar follows it only when that car is
 * owned. CheckIfCarUnlocked, CheckIfUpgradeCostIsFixed and the milestone methods use the copy as
 * it stands, so a Load must come before them.
 */
#include "progression/upgrade_system.hpp"

#include <algorithm>

#include <limits>
#include <optional>
#include <vector>

#include "audio/music_player_script.hpp"
#include "game/game_manager.hpp"
#include "game/garage_script.hpp"
#include "game/general_timer.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/scene.hpp"
#include "platform/ui/widgets.hpp"
#include "progression/upgrade_prices.hpp"
#include "save/save_system.hpp"
#include "services/analytics_events.hpp"
#include "services/new_json_reader.hpp"
#include "services/prevent_screen_capture.hpp"
#include "vehicle/car_controller.hpp"

namespace bm {
namespace {

namespace prices = upgrade_prices;

constexpr const char* kNotEnoughGoldUpgrade = "Not enough Gold to buy Upgrade!";
constexpr const char* kNotEnoughGoldCar = "Not enough Gold to buy Car!";
constexpr const char* kOfferwallUnlocked = "Congrats! New Car skin Unlocked!";
constexpr const char* kOfferwallEvent = "BR_Player_Unlocked_NewCarSkin_Using_Offertoro";

// The amount comes after a sprite tag, so the label itself draws the icon and needs no separate
// image object.
std::string GoldTag(int32_t amount) { return "<sprite name=\"Icon_Gold\"> " + std::to_string(amount); }

// Throws when the object carries no text component, so a wrongly wired label shows up at its first
// use instead of silently staying blank.
void SetText(const engine::ObjectRef& label, const std::string& text) {
  auto* t = label->GetComponent<ui::Text>();
  if (!t) throw engine::MissingReference(label->name() + " has no text");
  t->text = text;
}

// Finds a component on another object through its scene reference; Beside does the same for a
// component sharing this one's object.
template <class T>
T& On(const engine::ObjectRef& object) {
  return engine::Require<T>(*object);
}

template <class T>
T& Beside(const engine::Component& self) {
  return engine::Require<T>(self.gameObject());
}

// Sends each listed milestone reached and not yet reported, in list order, and marks it.
void MilestoneEvents(const std::optional<std::vector<int32_t>>& thresholds, std::optional<std::vector<bool>>& flags,
                     int32_t reached, const char* suffix, int32_t rvWatched) {
  // No list means nothing to report yet. The flags are changed only in the caller's record, so
  // without a later save the same milestones would be sent again after the next load.
  if (!thresholds) return;
  // Missing flags count as zero, which makes the loop below send nothing rather than read an
  // absent list.
  const size_t flagCount = flags ? flags->size() : 0;
  if (flagCount < thresholds->size()) {
    // A foreign record: a threshold without its flag cannot be kept to once, so it is not sent.
    log::Warn("milestone list of {} has {} thresholds but {} flags", suffix, thresholds->size(), flagCount);
  }
  // Both bounds matter: with 5 thresholds and 3 flags only the first 3 are considered.
  for (size_t j = 0; j < thresholds->size() && j < flagCount; ++j) {
    const int32_t threshold = (*thresholds)[j];
    // With thresholds 50, 100, 200, flags true, false, false and 120 reached, 50 is skipped as
    // already sent, 100 is sent and marked, and 200 waits. A jump past several thresholds sends
    // them all in one call.
    if (reached < threshold || (*flags)[j]) continue;
    SendAnalyticsEvent("BR_Player_Reached_" + std::to_string(threshold) + suffix, std::to_string(rvWatched));
    (*flags)[j] = true;
    log::Info("Debug - sent event {}", threshold);
  }
}

}  // namespace

UpgradeSystem::UpgradeSystem() { RegisterOperations(); }

// Replaces the whole working copy, so a change not yet saved is lost. Methods that change the
// record therefore load first, change next and save last.
void UpgradeSystem::Load() {
  saveData = SaveSystem::LoadOrRecover();
  // A record from elsewhere may name cars the roster does not have; the run needs a model.
  const auto clamp = [](int32_t& value, const char* name) {
    // A value of 0 becomes 1 and one above the roster becomes its last car; a value already in
    // range passes without a log line.
    const int32_t fixed = std::clamp<int32_t>(value, 1, kCarCount);
    if (fixed == value) return;
    log::Warn("the save's {} is {}, outside the roster of {} cars; using {}", name, value, kCarCount, fixed);
    value = fixed;
  };
  clamp(saveData.currentCar, "currentCar");
  clamp(saveData.myCars, "myCars");
}

void UpgradeSystem::Save() {
  // The values stay in memory and the next save tries again; the player hears of it now.
  if (!SaveSystem::Save(saveData)) ShowAlertPP(kProgressNotSaved);
}

// ---- creation ------------------------------------------------------------------------------

void UpgradeSystem::Awake() {
  Load();
  RefreshUI();
  On<GarageScript>(garage).InstantiatGarageCar(saveData.currentCar);
  // Browsing starts from the selected car; the name and the arrow buttons below are both taken
  // from displayCar, so it has to be set before them.
  displayCar = saveData.currentCar;
  SetText(carNameText, CarName(saveData, displayCar));
  CheckNextPreviousCarButtons();
  if (saveData.firstGameLaunch) {
    saveData.firstGameLaunch = false;
    Beside<GameManager>(*this).ShowTutorial();
  }
  // Until the milestone lists are stored, every start asks the custom-events feed for them.
  if (!saveData.eventData) On<NewJSONReader>(WebReader).WebGet();
  // Stores the cleared first-launch flag, without which the tutorial would open again at the next
  // start.
  Save();
}

// Reads the stored record, not the values in memory, so a caller that changed the copy must save
// before calling this or its change is dropped.
void UpgradeSystem::RefreshUI() {
  Load();
  SetText(totalPointsText, std::to_string(saveData.totalPoints));
  SetText(boostLevelText, std::to_string(saveData.boostLevel));
  SetText(boostCostText, GoldTag(saveData.boostCost));
  SetText(distanceLevelText, std::to_string(saveData.distanceLevel) + "m");
  SetText(distanceCostText, GoldTag(saveData.distanceCost));
}

// ---- a run ---------------------------------------------------------------------------------

void UpgradeSystem::PlayStarted() {
  Load();
  duringPlayPoints = 0;
  SetText(duringPlayText, std::to_string(duringPlayPoints));
  On<MusicPlayerScript>(sounds).PlayDrivingSound();
}

void UpgradeSystem::IncreasePointsByPropValue(int32_t propSet, int32_t propIndex) {
  // The lookup comes before any effect, so an unknown prop plays no hit sound and leaves the
  // counters alone.
  const std::optional<int32_t> value = prices::PropValue(propSet, propIndex);
  if (!value) {
    log::Error("UpgradeSystem: no prop value for set {} and kind {}", propSet, propIndex);
    return;
  }
  On<MusicPlayerScript>(sounds).PlayRandomHit();
  propValue = *value;
  duringPlaySmashed = prices::SaturatingAdd(duringPlaySmashed, 1);
  // The run's points live in this component and not in saveData, so the loads made during a run do
  // not touch them.
  duringPlayPoints = prices::SaturatingAdd(duringPlayPoints, propValue);
  SetText(duringPlayText, std::to_string(duringPlayPoints));
  On<CarController>(car).InstantiateOnEarnedPointsEffect(propValue);
}

void UpgradeSystem::PlayEnded() {
  Load();
  // duringPlayPoints is kept after banking because the tripling needs it. Call this once per run,
  // since another call would add the same points again.
  saveData.totalPoints = prices::SaturatingAdd(saveData.totalPoints, duringPlayPoints);
  if (duringPlayPoints > saveData.highestScore) saveData.highestScore = duringPlayPoints;
  SetText(totalGoldText, std::to_string(duringPlayPoints));
  SetText(highestScoreText, std::to_string(saveData.highestScore));
  SetText(objectsSmashedText, std::to_string(duringPlaySmashed));
  Save();
  On<MusicPlayerScript>(sounds).StopDrivingSound();
}

// Runs after PlayEnded has banked the points once, so only twice the points are added here. A run
// of 100 adds 200 to the Gold and shows 300 as the total, which also competes for the best score.
void UpgradeSystem::TriplePlayEndPointsOnAd() {
  Load();
  // The product is formed in 64 bits and then held to the 32-bit range: tripling 1,000,000,000
  // gives 2,147,483,647 instead of wrapping to a negative number.
  const int32_t bonus = prices::SaturatingAdd(0, 2 * static_cast<int64_t>(duringPlayPoints));
  const int32_t tripled = prices::SaturatingAdd(0, 3 * static_cast<int64_t>(duringPlayPoints));
  saveData.totalPoints = prices::SaturatingAdd(saveData.totalPoints, bonus);
  if (tripled > saveData.highestScore) saveData.highestScore = tripled;
  SetText(totalGoldText, std::to_string(tripled));
  SetText(highestScoreText, std::to_string(saveData.highestScore));
  SetText(objectsSmashedText, std::to_string(duringPlaySmashed));
  // The alert goes up before the save, so if the save fails its own alert replaces this one.
  ShowAlertPP(std::to_string(bonus) + " BONUS POINTS ADDED!");
  saveData.rvWatched = prices::SaturatingAdd(saveData.rvWatched, 1);
  Save();
}

void UpgradeSystem::PlayerRevivedIncreaseRVWatched() {
  Load();
  saveData.rvWatched = prices::SaturatingAdd(saveData.rvWatched, 1);
  Save();
}

// ---- upgrades ------------------------------------------------------------------------------

void UpgradeSystem::BuyBoostLevel() {
  Load();
  // Having exactly the price is enough; only a smaller amount is refused.
  if (saveData.totalPoints < saveData.boostCost) {
    ShowAlertPP(kNotEnoughGoldUpgrade);
  } else {
    // The cost is widened before the minus sign so that the negation cannot overflow. 700 Gold
    // less a cost of 500 leaves 200.
    saveData.totalPoints = prices::SaturatingAdd(saveData.totalPoints, -static_cast<int64_t>(saveData.boostCost));
    saveData.boostLevel = prices::SaturatingAdd(saveData.boostLevel, 1);
    // Must follow the level increase, because the price stored now is for the next purchase. Going
    // from level 3 to 4 sets the fixed 500, and the flag then keeps the formula from overwriting
    // it.
    CheckIfUpgradeCostIsFixed();
    // The boost price also depends on the distance level. At boost 5 and distance 100, with ratio
    // 0.6 and multiplier 30, it is 100 / 20 * 5 * 30 * 0.6 * 1.5 + 5 = 680.
    if (!isBoostCostFixed) saveData.boostCost = prices::BoostPrice(saveData.boostLevel, saveData.distanceLevel);
    On<MusicPlayerScript>(sounds).buySound->Play();
  }
  // Has to come before RefreshUI, which reloads the record and would otherwise bring back the old
  // Gold and level.
  Save();
  RefreshUI();
}

void UpgradeSystem::BuyDistanceLevel() {
  Load();
  if (saveData.totalPoints < saveData.distanceCost) {
    ShowAlertPP(kNotEnoughGoldUpgrade);
  } else {
    saveData.totalPoints = prices::SaturatingAdd(saveData.totalPoints, -static_cast<int64_t>(saveData.distanceCost));
    // One purchase adds 5 to the level, so the fixed price at 55 is met when buying from 50.
    saveData.distanceLevel = prices::SaturatingAdd(saveData.distanceLevel, 5);
    CheckIfUpgradeCostIsFixed();
    // From 55 the level goes to 60 and the formula applies again: (60 + 150) * 0.3 * 30 * 0.6 *
    // 1.5 + 60 = 1761.
    if (!isDistanceCostFixed) saveData.distanceCost = prices::DistancePrice(saveData.distanceLevel);
    On<MusicPlayerScript>(sounds).buySound->Play();
    engine::SharedInstance(PreventScreenCapture::instance).MenuDisplayChangedCheckHoaxedEvent(saveData.distanceLevel);
    Save();
  }
  RefreshUI();
  // Placed after RefreshUI because that call reloads the copy and would discard the flags set
  // here; the save below then stores them.
  DistanceLevelEvents();
  Save();
  // A higher distance level may satisfy the tier of the car on view, so its lock and buy button
  // are worked out again.
  CheckIfCarUnlocked();
}

int32_t UpgradeSystem::SendBoostLimit() {
  Load();
  return saveData.boostLevel;
}

int32_t UpgradeSystem::SendDistanceLevel() {
  Load();
  return saveData.distanceLevel;
}

void UpgradeSystem::CheckIfUpgradeCostIsFixed() {
  // The test is for equality, so the fixed price holds at that one level only. Both costs are
  // checked whichever upgrade was bought; a cost whose level does not match is left as it was.
  isDistanceCostFixed = saveData.distanceLevel == prices::FixedDistanceLevel();
  if (isDistanceCostFixed) saveData.distanceCost = prices::FixedPrice();
  isBoostCostFixed = saveData.boostLevel == prices::FixedBoostLevel();
  if (isBoostCostFixed) saveData.boostCost = prices::FixedPrice();
}

// Reads the working copy without loading, as does CostToLevelRatio, so the result belongs to the
// last loaded or changed distance level.
int32_t UpgradeSystem::maxSetMultiplier() const { return prices::maxSetMultiplier(saveData.distanceLevel); }

float UpgradeSystem::CostToLevelRatio() const { return prices::CostToLevelRatio(saveData.distanceLevel); }

// ---- the alert pop-up ----------------------------------------------------------------------

void UpgradeSystem::ShowAlertPP(const std::string& message) {
  // A second alert during the first takes over the same pop-up, replaces its text and sets the
  // countdown back to the full kAlertSeconds.
  alertPP->SetActive(true);
  SetText(alertPPText, message);
  GeneralTimer& timer = Beside<GeneralTimer>(*this);
  timer.reason = "AlertPP";
  timer.secondLeft = kAlertSeconds;
  timer.activateTimer = true;
}

void UpgradeSystem::HideAlertPP() { alertPP->SetActive(false); }

// ---- the roster ----------------------------------------------------------------------------

int32_t UpgradeSystem::SendCurrentCar() {
  Load();
  // Cars are numbered from 1 in the record, while this result counts from 0: car 1 gives 0. Load
  // has already held currentCar to at least 1, so it is not negative.
  return saveData.currentCar - 1;
}

// Widened before the step, so neither direction can overflow before Browse checks the range.
void UpgradeSystem::ShowNextCar() { Browse(static_cast<int64_t>(displayCar) + 1); }

void UpgradeSystem::ShowPreviousCar() { Browse(static_cast<int64_t>(displayCar) - 1); }

void UpgradeSystem::Browse(int64_t car) {
  // The buttons hide at the ends; a call by name past them must not leave the roster.
  if (car < 1 || car > kCarCount) {
    log::Error("UpgradeSystem: there is no car {} to show", car);
    return;
  }
  Load();
  On<MusicPlayerScript>(sounds).buttonSound->Play();
  // Set before the calls below, which take the car to show, lock or unlock from it.
  displayCar = static_cast<int32_t>(car);
  SetText(carNameText, CarName(saveData, displayCar));
  On<GarageScript>(garage).InstantiatGarageCar(displayCar);
  CheckIfCarUnlocked();
  CheckNextPreviousCarButtons();
}

void UpgradeSystem::BuyNewCar() {
  Load();
  // Checked before CarCost reads the tables, so a car they do not cover is neither priced nor
  // charged.
  if (!CarInTables(saveData, displayCar)) {
    log::Error("UpgradeSystem: car {} is not in the roster tables and cannot be bought", displayCar);
    return;
  }
  const int32_t price = CarCost(saveData, displayCar);
  if (saveData.totalPoints < price) {
    ShowAlertPP(kNotEnoughGoldCar);
  } else {
    saveData.totalPoints = prices::SaturatingAdd(saveData.totalPoints, -static_cast<int64_t>(price));
    // Ownership is a count, not a list: owning 12 means cars 1 to 12. Raising it must precede
    // CheckIfCarUnlocked, which compares the shown car with it.
    saveData.myCars = prices::SaturatingAdd(saveData.myCars, 1);
    CheckIfCarUnlocked();
    On<MusicPlayerScript>(sounds).buySound->Play();
    // Marks its flags in the copy, so it belongs before the save below; RefreshUI then reloads a
    // record that already holds them.
    CarBuyEvents();
  }
  Save();
  RefreshUI();
}

void UpgradeSystem::OffertoroUnlockNewCarSkin() {
  Load();
  // Grants the next car by raising the same owned count as a purchase, with no Gold taken and no
  // distance level asked for.
  saveData.myCars = prices::SaturatingAdd(saveData.myCars, 1);
  saveData.unlockedCarsUsingOffertoro = prices::SaturatingAdd(saveData.unlockedCarsUsingOffertoro, 1);
  CheckIfCarUnlocked();
  CarBuyEvents();
  Save();
  ShowAlertPP(kOfferwallUnlocked);
  SendAnalyticsEvent(kOfferwallEvent, std::to_string(saveData.unlockedCarsUsingOffertoro));
}

void UpgradeSystem::CheckIfCarUnlocked() {
  // A car within the owned count becomes the selected one and is saved, so merely browsing to an
  // owned car selects it. A locked car leaves the previous selection in place.
  if (displayCar > saveData.myCars) {
    LockCar();
    return;
  }
  saveData.currentCar = displayCar;
  UnlockCar();
  Save();
}

void UpgradeSystem::UnlockCar() {
  carLockIcon->SetActive(false);
  buyCarButton->SetActive(false);
  carCostDisplay->SetActive(false);
}

void UpgradeSystem::LockCar() {
  // Cars are bought in order: with 12 owned only car 13 can be offered, and only from distance
  // level 200. The sum is made in 64 bits so that a count at the 32-bit limit cannot wrap.
  if (static_cast<int64_t>(displayCar) == static_cast<int64_t>(saveData.myCars) + 1 && EnoughFuelToPurchase()) {
    CarAvaibleForPurchase();
  } else {
    CarUnavaible();
  }
}

bool UpgradeSystem::EnoughFuelToPurchase() const {
  const std::optional<int32_t> minimum = prices::CarTierMinimum(displayCar);
  // A car without a tier has no minimum and counts as not purchasable.
  return minimum && saveData.distanceLevel >= *minimum;
}

void UpgradeSystem::CarAvaibleForPurchase() {
  carLockIcon->SetActive(false);
  buyCarButton->SetActive(true);
  carCostDisplay->SetActive(true);
  SetText(carCostText, std::to_string(CarCost(saveData, displayCar)));
}

void UpgradeSystem::CarUnavaible() {
  carCostDisplay->SetActive(false);
  minCarUnlockSetObj->SetActive(true);
  carLockIcon->SetActive(true);
  buyCarButton->SetActive(false);
  // With the level high enough, the car is locked because an earlier one is not owned yet, so a
  // level requirement would mislead and is hidden.
  if (EnoughFuelToPurchase()) {
    minCarUnlockSetObj->SetActive(false);
    return;
  }
  const std::optional<int32_t> minimum = prices::CarTierMinimum(displayCar);
  // The first 12 cars show no requirement even when their minimum of 50 is not met.
  if (displayCar <= 12 || !minimum) {
    minCarUnlockSetObj->SetActive(false);
    return;
  }
  // For car 13 at distance level 150 the label asks for 200.
  minUnlockCarFuel = *minimum;
  SetText(minCarUnlockSetText, "MINIMUM " + std::to_string(minUnlockCarFuel) + " FUEL REQUIRED TO BUY");
}

void UpgradeSystem::CheckNextPreviousCarButtons() {
  // At an end only the button leading out of the roster is hidden and the other keeps its state;
  // any car in between shows both.
  if (displayCar == kCarCount) {
    nextCarButton->SetActive(false);
  } else if (displayCar == 1) {
    previousCarButton->SetActive(false);
  } else {
    nextCarButton->SetActive(true);
    previousCarButton->SetActive(true);
  }
}

// ---- milestones ----------------------------------------------------------------------------

void UpgradeSystem::DistanceLevelEvents() {
  MilestoneEvents(saveData.eventData, saveData.isEventOnce, saveData.distanceLevel, "_DistanceLevel",
                  saveData.rvWatched);
}

void UpgradeSystem::CarBuyEvents() {
  MilestoneEvents(saveData.carEventData, saveData.isCarEventOnce, saveData.myCars, "_MyCars", saveData.rvWatched);
}

// ---- by name and for the dump --------------------------------------------------------------

void UpgradeSystem::RegisterOperations() {
  using Args = engine::OperationArgs;
  // For operations that load the record themselves or do not need it, such as HideAlertPP.
  auto plain = [this](const char* name, void (UpgradeSystem::*op)()) {
    RegisterOperation(name, [this, op](const Args&) { (this->*op)(); });
  };
  // A call by name has no way to hand back a result here, so the value is written to the log.
  auto query = [this](const char* name, int32_t (UpgradeSystem::*op)()) {
    RegisterOperation(name, [this, name, op](const Args&) { log::Info("UpgradeSystem.{} = {}", name, (this->*op)()); });
  };
  plain("RefreshUI", &UpgradeSystem::RefreshUI);
  plain("PlayStarted", &UpgradeSystem::PlayStarted);
  plain("PlayEnded", &UpgradeSystem::PlayEnded);
  plain("TriplePlayEndPointsOnAd", &UpgradeSystem::TriplePlayEndPointsOnAd);
  plain("PlayerRevivedIncreaseRVWatched", &UpgradeSystem::PlayerRevivedIncreaseRVWatched);
  plain("BuyBoostLevel", &UpgradeSystem::BuyBoostLevel);
  plain("BuyDistanceLevel", &UpgradeSystem::BuyDistanceLevel);
  plain("HideAlertPP", &UpgradeSystem::HideAlertPP);
  plain("ShowNextCar", &UpgradeSystem::ShowNextCar);
  plain("ShowPreviousCar", &UpgradeSystem::ShowPreviousCar);
  plain("BuyNewCar", &UpgradeSystem::BuyNewCar);
  plain("OffertoroUnlockNewCarSkin", &UpgradeSystem::OffertoroUnlockNewCarSkin);
  plain("CheckNextPreviousCarButtons", &UpgradeSystem::CheckNextPreviousCarButtons);
  // Inside the game these work on the copy their caller has just loaded and will save. Called
  // by name from outside, the copy may be from an earlier call and writing it back would undo
  // what another component saved since, so they load it first and save what they changed.
  auto fresh = [this](const char* name, void (UpgradeSystem::*op)()) {
    RegisterOperation(name, [this, op](const Args&) {
      Load();
      (this->*op)();
      Save();
    });
  };
  fresh("CheckIfUpgradeCostIsFixed", &UpgradeSystem::CheckIfUpgradeCostIsFixed);
  fresh("CheckIfCarUnlocked", &UpgradeSystem::CheckIfCarUnlocked);
  fresh("DistanceLevelEvents", &UpgradeSystem::DistanceLevelEvents);
  fresh("CarBuyEvents", &UpgradeSystem::CarBuyEvents);
  query("SendBoostLimit", &UpgradeSystem::SendBoostLimit);
  query("SendDistanceLevel", &UpgradeSystem::SendDistanceLevel);
  query("SendCurrentCar", &UpgradeSystem::SendCurrentCar);
  RegisterOperation("IncreasePointsByPropValue",
                    [this](const Args& a) { IncreasePointsByPropValue(a.Int(0), a.Int(1)); });
  RegisterOperation("ShowAlertPP", [this](const Args& a) {
    std::string message;
    // Joins the arguments with single spaces, so an unquoted message split into words arrives
    // whole; with no arguments the message is empty.
    for (size_t i = 0; i < a.size(); ++i) message += (i ? " " : "") + a.Str(i);
    ShowAlertPP(message);
  });
}

void UpgradeSystem::Inspect(engine::Inspector& inspector) {
  using engine::FieldKind;
  // References are listed by how they are reported: plain objects here, labels in the second
  // table. A new scene reference needs a row in one of them to appear in the dump.
  const std::pair<const char*, const engine::ObjectRef*> objects[] = {
      {"alertPP", &alertPP},
      {"car", &car},
      {"garage", &garage},
      {"carLockIcon", &carLockIcon},
      {"buyCarButton", &buyCarButton},
      {"carCostDisplay", &carCostDisplay},
      {"minCarUnlockSetObj", &minCarUnlockSetObj},
      {"nextCarButton", &nextCarButton},
      {"previousCarButton", &previousCarButton},
      {"WebReader", &WebReader},
      {"sounds", &sounds},
  };
  for (const auto& [name, ref] : objects) inspector.Field(name, *ref, FieldKind::Object);
  const std::pair<const char*, const engine::ObjectRef*> texts[] = {
      {"totalPointsText", &totalPointsText},   {"boostLevelText", &boostLevelText},
      {"boostCostText", &boostCostText},       {"distanceLevelText", &distanceLevelText},
      {"distanceCostText", &distanceCostText}, {"totalGoldText", &totalGoldText},
      {"highestScoreText", &highestScoreText}, {"objectsSmashedText", &objectsSmashedText},
      {"alertPPText", &alertPPText},           {"minCarUnlockSetText", &minCarUnlockSetText},
      {"carCostText", &carCostText},           {"carNameText", &carNameText},
      {"duringPlayText", &duringPlayText},
  };
  for (const auto& [name, ref] : texts) inspector.Field(name, *ref, FieldKind::Text);
}

}  // namespace bm
