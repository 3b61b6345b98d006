#pragma once
// The economy's number rules as pure functions: the upgrade prices, the prop value table and
// the saturating arithmetic that keeps Gold, levels and prices inside 32 bits. The constants
// come from the economy in use (economy.hpp); the forms taking an Economy use that one instead.
//
// Prices are computed in single precision, each operation rounded to float, in exactly the
// order written beside each function; the build keeps contraction off so no step is fused.
#include <cstdint>
#include <optional>

namespace bm::economy {
struct Economy;
}

namespace bm::upgrade_prices {

// Set multiplier from the distance level D: 30 up to 200, then 60, 90, 120, 150, and 180 above 1800.
int32_t maxSetMultiplier(int32_t distanceLevel);
int32_t maxSetMultiplier(const economy::Economy& e, int32_t distanceLevel);

// Cost-to-level ratio from D: 0.6f up to 100, 1.0 to 3.5 in steps of 0.5 per hundred up to 700,
// 4.0 up to 800, then (D / 100) - 3 with integer division.
float CostToLevelRatio(int32_t distanceLevel);
float CostToLevelRatio(const economy::Economy& e, int32_t distanceLevel);

// v = ((ratio * (((D / 20) * B) * multiplier)) * 1.5) + B, in float.
float BoostPriceValue(int32_t boostLevel, int32_t distanceLevel);
float BoostPriceValue(const economy::Economy& e, int32_t boostLevel, int32_t distanceLevel);
// v = ((ratio * (((D + 150) * 0.3f) * multiplier)) * 1.5) + D, in float.
float DistancePriceValue(int32_t distanceLevel);
float DistancePriceValue(const economy::Economy& e, int32_t distanceLevel);

// The price for v: the nearest integer, an exact half going to the even neighbour, computed
// exactly (no second float addition); beyond the 32-bit range it saturates.
int32_t RoundPrice(float v);

int32_t BoostPrice(int32_t boostLevel, int32_t distanceLevel);
int32_t DistancePrice(int32_t distanceLevel);
int32_t BoostPrice(const economy::Economy& e, int32_t boostLevel, int32_t distanceLevel);
int32_t DistancePrice(const economy::Economy& e, int32_t distanceLevel);

// Fixed prices: the price after reaching these levels (4 and 55) is 500, whatever the rule gives.
int32_t FixedBoostLevel();
int32_t FixedDistanceLevel();
int32_t FixedPrice();

// Points of a smashed prop by its set (1..6) and kind (0..5); nothing outside the table.
std::optional<int32_t> PropValue(int32_t propSet, int32_t propKind);

// The distance level a car's tier requires before it can be bought: 50 for cars 1..12, then
// 200, 400, 700, 1200 and 1800; nothing for a number outside 1..70.
std::optional<int32_t> CarTierMinimum(int32_t car);
std::optional<int32_t> CarTierMinimum(const economy::Economy& e, int32_t car);

// a + b held within the 32-bit range.
int32_t SaturatingAdd(int32_t a, int64_t b);

}  // namespace bm::upgrade_prices
