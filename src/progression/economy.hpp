#pragma once
// The economy's constants together: what a smashed prop is worth, the rules and constants of the
// upgrade prices, the car tiers and prices, and the record a new player starts with. The last two
// are built in as the save record's own (save/new_record.hpp), so the record needs no economy;
// they are copied in here so that a simulation replaces them with the rest. The game always plays
// with the built-in values; a simulation (the balance tool's bots) may replace them for its own
// process to try out other numbers without a rebuild.
#include <array>
#include <cstdint>
#include <vector>

namespace bm::economy {

// A step of a rule over the distance level: `value` for levels up to `upTo`.
template <class T>
struct Step {
  int32_t upTo = 0;
  T value{};
  bool operator==(const Step&) const = default;
};

struct CarTier {
  int32_t firstCar = 1;   // the tier runs from this car to the next tier's first car
  int32_t distance = 50;  // the distance level (FUEL) a car of the tier needs
  bool operator==(const CarTier&) const = default;
};

struct Economy {
  // Points of a smashed prop by set (1..6, rows) and kind (0..5, columns).
  std::array<std::array<int32_t, 6>, 6> propValues{};

  // boost price = ratio * (((D / boostDivisor) * B) * multiplier) * boostMarkup + B
  // FUEL price  = ratio * (((D + fuelReach) * fuelFactor) * multiplier) * fuelMarkup + D
  // each operation rounded to float in this order.
  float boostDivisor = 20.0f;
  float boostMarkup = 1.5f;
  int32_t fuelReach = 150;
  float fuelFactor = 0.3f;
  float fuelMarkup = 1.5f;
  std::vector<Step<int32_t>> multiplier;  // by distance level, then multiplierAbove
  int32_t multiplierAbove = 180;
  std::vector<Step<float>> ratio;  // by distance level, then D / ratioAboveDivisor - ratioAboveOffset
  int32_t ratioAboveDivisor = 100;
  int32_t ratioAboveOffset = 3;
  // Reaching these levels sets the next price to fixedPrice, whatever the rule gives.
  int32_t fixedBoostLevel = 4;
  int32_t fixedDistanceLevel = 55;
  int32_t fixedPrice = 500;
  std::vector<CarTier> carTiers;   // by first car, ascending, the first at car 1
  std::vector<int32_t> carPrices;  // cars 1..70 in roster order (built in: BuiltInNewRecord's)

  // The record a new player starts with (built in: BuiltInNewRecord's).
  int32_t startGold = 0;
  int32_t startBoostLevel = 0;
  int32_t startBoostPrice = 0;
  int32_t startDistanceLevel = 0;
  int32_t startDistancePrice = 0;
  int32_t startCars = 0;

  bool operator==(const Economy&) const = default;
};

// The values this build plays with.
const Economy& BuiltIn();

// The values in use: the built-in ones unless a simulation replaced them.
const Economy& Current();

// For simulations only: this process plays with `economy` from now on (until Restore or a new
// process). The game's own modes never call it.
void SimulateWith(const Economy& economy);
void RestoreBuiltIn();

}  // namespace bm::economy
