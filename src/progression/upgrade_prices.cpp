/*
 * Turns levels into prices in three stages: band lookups give a multiplier and a ratio for the
 * distance level, a chain of float steps combines them with the levels, and RoundPrice makes a
 * 32-bit integer of the result. The price functions come in pairs, the shorter form passing on the
 * current economy, so both run the same rule. Nothing is stored here between calls.
 */
#include "progression/upgrade_prices.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "progression/economy.hpp"

namespace bm::upgrade_prices {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

}  // namespace

int32_t maxSetMultiplier(int32_t d) { return maxSetMultiplier(economy::Current(), d); }

int32_t maxSetMultiplier(const economy::Economy& e, int32_t d) {
  // The first step whose limit is not below d wins, so the steps must be in rising order; by the
  // header's figures 200 gives 30 and 201 gives 60.
  for (const economy::Step<int32_t>& step : e.multiplier) {
    if (d <= step.upTo) return step.value;
  }
  return e.multiplierAbove;
}

float CostToLevelRatio(int32_t d) { return CostToLevelRatio(economy::Current(), d); }

float CostToLevelRatio(const economy::Economy& e, int32_t d) {
  for (const economy::Step<float>& step : e.ratio) {
    if (d <= step.upTo) return step.value;
  }
  // Integer division first, as the rule is written; a divisor of 0 cannot come from a checked file.
  const int32_t divisor = e.ratioAboveDivisor > 0 ? e.ratioAboveDivisor : 1;
  // With divisor 100 and offset 3, level 950 gives 9 - 3 = 6.
  return static_cast<float>(static_cast<int64_t>(d / divisor) - e.ratioAboveOffset);
}

float BoostPriceValue(int32_t boostLevel, int32_t distanceLevel) {
  return BoostPriceValue(economy::Current(), boostLevel, distanceLevel);
}

float BoostPriceValue(const economy::Economy& e, int32_t boostLevel, int32_t distanceLevel) {
  const float b = static_cast<float>(boostLevel);
  const float d = static_cast<float>(distanceLevel);
  const float multiplier = static_cast<float>(maxSetMultiplier(e, distanceLevel));
  // By the header's figures, D = 200 and B = 2 run through 10, 20, 600, 600 and 900 to 902.
  const float perLevel = d / e.boostDivisor;
  const float levels = perLevel * b;
  const float scaled = levels * multiplier;
  const float rated = CostToLevelRatio(e, distanceLevel) * scaled;
  const float marked = rated * e.boostMarkup;
  return marked + b;
}

float DistancePriceValue(int32_t distanceLevel) { return DistancePriceValue(economy::Current(), distanceLevel); }

float DistancePriceValue(const economy::Economy& e, int32_t distanceLevel) {
  // The level plus the reach is an integer sum; done wide so a huge level cannot overflow it.
  const float reach = static_cast<float>(static_cast<int64_t>(distanceLevel) + e.fuelReach);
  const float multiplier = static_cast<float>(maxSetMultiplier(e, distanceLevel));
  const float fuel = reach * e.fuelFactor;
  const float scaled = fuel * multiplier;
  const float rated = CostToLevelRatio(e, distanceLevel) * scaled;
  const float marked = rated * e.fuelMarkup;
  return marked + static_cast<float>(distanceLevel);
}

int32_t RoundPrice(float v) {
  if (std::isnan(v)) return kMax;  // cannot come from the rules; an unbuyable price is the safe answer
  // In double every float and its floor are exact, and so is v - floor(v).
  const double x = static_cast<double>(v);
  const double whole = std::floor(x);
  const double fraction = x - whole;
  double rounded = whole;
  // An exact half moves up only from an odd floor: 2.5 gives 2, 3.5 gives 4. Testing for nonzero
  // covers negatives too, where fmod gives -1: -2.5 has floor -3 and becomes -2.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) rounded = whole + 1.0;
  // The limits come before the cast, since converting an out-of-range double to int32_t is
  // undefined. An infinite v also ends here: its fraction is NaN, so the half test fails and it
  // saturates.
  if (rounded >= static_cast<double>(kMax)) return kMax;
  if (rounded <= static_cast<double>(kMin)) return kMin;
  return static_cast<int32_t>(rounded);
}

int32_t BoostPrice(int32_t boostLevel, int32_t distanceLevel) {
  return RoundPrice(BoostPriceValue(boostLevel, distanceLevel));
}

int32_t BoostPrice(const economy::Economy& e, int32_t boostLevel, int32_t distanceLevel) {
  return RoundPrice(BoostPriceValue(e, boostLevel, distanceLevel));
}

int32_t DistancePrice(int32_t distanceLevel) { return RoundPrice(DistancePriceValue(distanceLevel)); }

int32_t DistancePrice(const economy::Economy& e, int32_t distanceLevel) {
  return RoundPrice(DistancePriceValue(e, distanceLevel));
}

int32_t FixedBoostLevel() { return economy::Current().fixedBoostLevel; }
int32_t FixedDistanceLevel() { return economy::Current().fixedDistanceLevel; }
int32_t FixedPrice() { return economy::Current().fixedPrice; }

std::optional<int32_t> PropValue(int32_t propSet, int32_t propKind) {
  // Sets count from 1 and kinds from 0, so only the set is shifted for the index.
  if (propSet < 1 || propSet > 6 || propKind < 0 || propKind > 5) return std::nullopt;
  return economy::Current().propValues[static_cast<size_t>(propSet - 1)][static_cast<size_t>(propKind)];
}

std::optional<int32_t> CarTierMinimum(int32_t car) { return CarTierMinimum(economy::Current(), car); }

std::optional<int32_t> CarTierMinimum(const economy::Economy& e, int32_t car) {
  if (car < 1 || car > 70) return std::nullopt;
  std::optional<int32_t> minimum;
  // The loop runs on after a match, so the last tier starting at or below car wins and the tiers
  // must be in rising order. Car 13 passes the first two and takes 200.
  for (const economy::CarTier& tier : e.carTiers) {
    if (car >= tier.firstCar) minimum = tier.distance;
  }
  return minimum;
}

int32_t SaturatingAdd(int32_t a, int64_t b) {
  constexpr int64_t kWide = int64_t{1} << 40;  // far beyond 32 bits, far from 64-bit overflow
  // Clamping b first keeps INT64_MAX plus a positive a from overflowing. Even with a at its
  // minimum, 2^40 still lands above kMax, so the clamp does not change the answer.
  const int64_t sum = static_cast<int64_t>(a) + std::clamp(b, -kWide, kWide);
  if (sum > kMax) return kMax;
  if (sum < kMin) return kMin;
  return static_cast<int32_t>(sum);
}

}  // namespace bm::upgrade_prices
