#pragma once
// The game's economy on the object tagged "GM": the run's points, banking them into the Gold,
// the best score, the boost and distance upgrades with their prices, the menu and end-screen
// texts, the alert pop-up, the rewarded-video counter, the 70-car roster of the garage and the
// milestone events. Every change loads the record, changes it and saves it within one call.
#include <cstdint>
#include <string>

#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"
#include "save/save_data.hpp"

namespace bm {

class UpgradeSystem : public engine::Component {
  BM_COMPONENT(UpgradeSystem)
 public:
  static constexpr float kAlertSeconds = 3.0f;
  static constexpr const char* kProgressNotSaved = "Progress could not be saved!";

  // Scene references (text labels are objects carrying a ui::Text).
  engine::ObjectRef totalPointsText;
  engine::ObjectRef boostLevelText;
  engine::ObjectRef boostCostText;
  engine::ObjectRef distanceLevelText;
  engine::ObjectRef distanceCostText;
  engine::ObjectRef totalGoldText;
  engine::ObjectRef highestScoreText;
  engine::ObjectRef objectsSmashedText;
  engine::ObjectRef alertPP;
  engine::ObjectRef alertPPText;
  engine::ObjectRef car;

  SaveData saveData;  // working copy, replaced by every load
  bool isDistanceCostFixed = false;
  bool isBoostCostFixed = false;
  int32_t propValue = 0;
  int32_t duringPlaySmashed = 0;
  int32_t duringPlayPoints = 0;

  // The roster.
  engine::ObjectRef garage;
  int32_t displayCar = 1;
  int32_t minUnlockCarFuel = 0;
  engine::ObjectRef carLockIcon;
  engine::ObjectRef buyCarButton;
  engine::ObjectRef carCostDisplay;
  engine::ObjectRef minCarUnlockSetObj;
  engine::ObjectRef minCarUnlockSetText;
  engine::ObjectRef carCostText;
  engine::ObjectRef carNameText;
  engine::ObjectRef nextCarButton;
  engine::ObjectRef previousCarButton;

  engine::ObjectRef duringPlayText;
  engine::ObjectRef WebReader;
  engine::ObjectRef sounds;

  UpgradeSystem();

  // At creation: load, fill the menu, show the selected car, the tutorial at the first launch.
  void Awake() override;
  void Inspect(engine::Inspector& inspector) override;

  // Points, levels and prices.
  void RefreshUI();
  void PlayStarted();
  // A set or kind outside the value table is logged and changes nothing.
  void IncreasePointsByPropValue(int32_t propSet, int32_t propIndex);
  void PlayEnded();
  void TriplePlayEndPointsOnAd();
  void PlayerRevivedIncreaseRVWatched();
  void BuyBoostLevel();
  void BuyDistanceLevel();
  int32_t SendBoostLimit();
  int32_t SendDistanceLevel();
  void ShowAlertPP(const std::string& message);
  void HideAlertPP();
  void CheckIfUpgradeCostIsFixed();
  int32_t maxSetMultiplier() const;
  float CostToLevelRatio() const;

  // The roster.
  int32_t SendCurrentCar();
  // Browsing past either end of the roster is logged and changes nothing.
  void ShowNextCar();
  void ShowPreviousCar();
  void BuyNewCar();
  void OffertoroUnlockNewCarSkin();
  void CheckIfCarUnlocked();
  void UnlockCar();
  void LockCar();
  bool EnoughFuelToPurchase() const;
  void CarAvaibleForPurchase();
  void CarUnavaible();
  void CheckNextPreviousCarButtons();

  // Milestones, on the working copy; the caller saves.
  void DistanceLevelEvents();
  void CarBuyEvents();

 private:
  void Load();
  void Save();
  void Browse(int64_t car);
  void RegisterOperations();
};

}  // namespace bm
