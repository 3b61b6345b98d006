// The upgrade price rules, the prop value table and the saturating sums.
#include "progression/upgrade_prices.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace bm::upgrade_prices {
namespace {

// The price, rounding and sum tests below all expect a result too large for 32 bits to stop at
// this value instead of wrapping.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(UpgradePrices, ExamplesOfTheBoostAndDistanceRules) {
  struct Case {
    const char* rule;
    int32_t boostLevel;  // 0 for the distance rule
    int32_t distanceLevel;
    int32_t price;
  };
  // The distance levels 100/105 and 200/205 sit on either side of a band edge, where
  // CostToLevelRatio steps up, so the price jumps from 2125 to 3548 and from 4925 to 14583.
  const Case cases[] = {
      {"boost", 5, 50, 343},          {"boost", 6, 50, 411},        {"boost", 7, 50, 480},
      {"boost", 8, 50, 548},          {"boost", 5, 100, 680},       {"boost", 6, 100, 816},
      {"boost", 7, 100, 952},         {"boost", 8, 100, 1088},      {"boost", 5, 150, 1692},
      {"boost", 6, 150, 2031},        {"boost", 7, 150, 2370},      {"boost", 8, 150, 2708},
      {"boost", 5, 300, 10130},       {"boost", 6, 300, 12156},     {"boost", 7, 300, 14182},
      {"boost", 8, 300, 16208},       {"boost", 5, 1000, 315005},   {"boost", 6, 1000, 378006},
      {"boost", 7, 1000, 441007},     {"boost", 8, 1000, 504008},   {"distance", 0, 60, 1761},
      {"distance", 0, 65, 1806},      {"distance", 0, 75, 1898},    {"distance", 0, 100, 2125},
      {"distance", 0, 105, 3548},     {"distance", 0, 200, 4925},   {"distance", 0, 205, 14583},
      {"distance", 0, 405, 56599},    {"distance", 0, 805, 258655}, {"distance", 0, 1205, 824368},
      {"distance", 0, 1805, 2377130},
  };
  for (const Case& c : cases) {
    // A boost level of 0 marks a distance row, so BoostPrice itself is never called here with
    // level 0.
    const int32_t got = c.boostLevel ? BoostPrice(c.boostLevel, c.distanceLevel) : DistancePrice(c.distanceLevel);
    EXPECT_EQ(got, c.price) << c.rule << " B=" << c.boostLevel << " D=" << c.distanceLevel;
  }
}

TEST(UpgradePrices, SinglePrecisionDecidesTheBorderlineValues) {
  // 342.5 in exact arithmetic; single precision lands just above it.
  EXPECT_EQ(BoostPriceValue(5, 50), 342.50003f);
  // Were the value exactly 342.5, rounding to even would give 342, not the 343 listed among the
  // examples above.
  EXPECT_GT(BoostPriceValue(5, 50), 342.5f);
  // Exact halves go to the even neighbour.
  EXPECT_EQ(BoostPriceValue(7, 50), 479.5f);
  // 1692.5 rounds down to 1692 while 479.5 rounds up to 480, since the even neighbour lies on
  // different sides.
  EXPECT_EQ(BoostPriceValue(5, 150), 1692.5f);
  EXPECT_EQ(DistancePriceValue(65), 1806.5f);
  EXPECT_EQ(DistancePriceValue(75), 1897.5f);
}

TEST(UpgradePrices, RoundingGoesToNearestWithHalvesToEven) {
  struct Case {
    float v;
    int32_t price;
  };
  // 0.49999997f is the float just below one half: adding 0.5 in single precision gives 1.0, so
  // rounding by floor(v + 0.5f) would return 1. 2147483520 is the largest float that still fits in
  // 32 bits; the next one, 2147483648, saturates.
  const Case cases[] = {
      {0.0f, 0},
      {0.49999997f, 0},
      {0.5f, 0},
      {1.5f, 2},
      {2.5f, 2},
      {2.5000002f, 3},
      {-0.5f, 0},
      {-1.5f, -2},
      {-2.4f, -2},
      {8388607.5f, 8388608},
      {8398955.0f, 8398955},  // odd whole value above 2^23: a float "+ 0.5" would make it 8398956
      {16777215.0f, 16777215},
      {2147483520.0f, 2147483520},
      {2147483648.0f, kMax},
      {1e30f, kMax},
      {-1e30f, std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundPrice(c.v), c.price) << c.v;
  // Converting NaN to an integer is undefined in C++, so it needs a defined result of its own.
  EXPECT_EQ(RoundPrice(std::nanf("")), kMax);
}

TEST(UpgradePrices, AWholePriceAboveTwoToTheTwentyThreeIsKept) {
  // The first distance level at which adding 0.5 in single precision would have gone wrong.
  ASSERT_EQ(DistancePriceValue(3305), 8398955.0f);
  EXPECT_EQ(DistancePrice(3305), 8398955);
  // The bound is exclusive: at 3305 itself floor(v + 0.5f) gives 8398956, one more than the price.
  for (int32_t d = 50; d < 3305; d += 5) {
    const float v = DistancePriceValue(d);
    const bool half = v - std::floor(v) == 0.5f;
    // Exact halves are left out because floor(v + 0.5f) takes them upward: level 65 is worth
    // 1806.5, which would become 1807 against the real price of 1806.
    if (!half) {
      ASSERT_EQ(DistancePrice(d), static_cast<int32_t>(std::floor(v + 0.5f))) << "level " << d;
    }
  }
}

TEST(UpgradePrices, PricesSaturateAtTheLargest32BitValue) {
  // In steps of five, 51595 is the last level whose price still fits and 51600 the first that
  // saturates.
  EXPECT_LT(DistancePrice(51595), kMax);
  EXPECT_EQ(DistancePrice(51600), kMax);
  EXPECT_EQ(DistancePrice(kMax), kMax);
  EXPECT_EQ(BoostPrice(kMax, kMax), kMax);
  EXPECT_EQ(BoostPrice(1000000, 100000), kMax);
}

TEST(UpgradePrices, MultiplierAndRatioBands) {
  struct Case {
    int32_t d;
    int32_t multiplier;
    float ratio;
  };
  // Bands mostly include their upper edge (200 is still 30, 201 is 60), but the ratio changes at
  // 900 itself. From there it follows d / 100 - 3 in whole numbers, so 1200 and 1201 both give 9.
  // The last row's ratio is too large for a float to hold exactly, hence the cast on the expected
  // side.
  const Case cases[] = {
      {-5, 30, 0.6f},     {50, 30, 0.6f},
      {100, 30, 0.6f},    {101, 30, 1.0f},
      {200, 30, 1.0f},    {201, 60, 1.5f},
      {300, 60, 1.5f},    {301, 60, 2.0f},
      {400, 60, 2.0f},    {401, 90, 2.5f},
      {500, 90, 2.5f},    {501, 90, 3.0f},
      {600, 90, 3.0f},    {601, 90, 3.5f},
      {700, 90, 3.5f},    {701, 120, 4.0f},
      {800, 120, 4.0f},   {801, 120, 5.0f},
      {899, 120, 5.0f},   {900, 120, 6.0f},
      {1000, 120, 7.0f},  {1200, 120, 9.0f},
      {1201, 150, 9.0f},  {1800, 150, 15.0f},
      {1801, 180, 15.0f}, {kMax, 180, static_cast<float>(kMax / 100 - 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(maxSetMultiplier(c.d), c.multiplier) << c.d;
    EXPECT_EQ(CostToLevelRatio(c.d), c.ratio) << c.d;
  }
}

TEST(UpgradePrices, PropValueTable) {
  // Rows are sets 1 to 6, columns kinds 0 to 5. Rows 1 to 5 are multiples of the first, but row 6
  // is not: its third value is 60, not 48.
  const int32_t table[6][6] = {
      {5, 5, 8, 10, 35, 60},      {10, 10, 16, 20, 70, 120},  {15, 15, 24, 30, 105, 180},
      {20, 20, 32, 40, 140, 240}, {25, 25, 40, 50, 175, 300}, {30, 30, 60, 200, 300, 500},
  };
  for (int32_t set = 1; set <= 6; ++set) {
    for (int32_t kind = 0; kind <= 5; ++kind) {
      EXPECT_EQ(PropValue(set, kind), table[set - 1][kind]) << "set " << set << " kind " << kind;
    }
  }
  // Each pair has just one index out of range, so a missing check on either index shows up by
  // itself.
  const std::pair<int32_t, int32_t> outside[] = {{0, 0}, {7, 0}, {1, -1}, {1, 6}, {-1, 3}, {kMax, 0}};
  for (const auto& [set, kind] : outside) EXPECT_FALSE(PropValue(set, kind)) << set << "/" << kind;
}

TEST(UpgradePrices, CarTierMinimums) {
  // Both ends of every tier are listed, so a boundary moved by one car fails.
  const std::pair<int32_t, int32_t> cases[] = {{1, 50},   {12, 50},  {13, 200},  {23, 200},  {24, 400},  {34, 400},
                                               {35, 700}, {45, 700}, {46, 1200}, {56, 1200}, {57, 1800}, {70, 1800}};
  for (const auto& [car, minimum] : cases) EXPECT_EQ(CarTierMinimum(car), minimum) << car;
  for (int32_t car : {0, -1, 71, kMax}) EXPECT_FALSE(CarTierMinimum(car)) << car;
}

TEST(UpgradePrices, SaturatingAddStaysInRange) {
  EXPECT_EQ(SaturatingAdd(kMax - 10, 5), kMax - 5);
  EXPECT_EQ(SaturatingAdd(kMax - 10, 11), kMax);
  // The amount added is 64-bit and may itself exceed the 32-bit range.
  EXPECT_EQ(SaturatingAdd(kMax, int64_t{3} * kMax), kMax);
  EXPECT_EQ(SaturatingAdd(std::numeric_limits<int32_t>::min(), -1), std::numeric_limits<int32_t>::min());
  // This sum overflows even 64 bits, so adding first and clamping afterwards would be undefined
  // behaviour.
  EXPECT_EQ(SaturatingAdd(5, std::numeric_limits<int64_t>::max()), kMax);
  EXPECT_EQ(SaturatingAdd(5, std::numeric_limits<int64_t>::min()), std::numeric_limits<int32_t>::min());
}

}  // namespace
}  // namespace bm::upgrade_prices
