#include "progression/upgrade_prices.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace bm::upgrade_prices {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

constexpr std::array<std::array<int32_t, 6>, 6> kPropValues{{
    {5, 5, 8, 10, 35, 60},
    {10, 10, 16, 20, 70, 120},
    {15, 15, 24, 30, 105, 180},
    {20, 20, 32, 40, 140, 240},
    {25, 25, 40, 50, 175, 300},
    {30, 30, 60, 200, 300, 500},
}};

}  // namespace

int32_t maxSetMultiplier(int32_t d) {
  if (d <= 200) return 30;
  if (d <= 400) return 60;
  if (d <= 700) return 90;
  if (d <= 1200) return 120;
  if (d <= 1800) return 150;
  return 180;
}

float CostToLevelRatio(int32_t d) {
  if (d <= 100) return 0.6f;
  if (d <= 200) return 1.0f;
  if (d <= 300) return 1.5f;
  if (d <= 400) return 2.0f;
  if (d <= 500) return 2.5f;
  if (d <= 600) return 3.0f;
  if (d <= 700) return 3.5f;
  if (d <= 800) return 4.0f;
  return static_cast<float>(d / 100 - 3);
}

float BoostPriceValue(int32_t boostLevel, int32_t distanceLevel) {
  const float b = static_cast<float>(boostLevel);
  const float d = static_cast<float>(distanceLevel);
  const float multiplier = static_cast<float>(maxSetMultiplier(distanceLevel));
  const float perLevel = d / 20.0f;
  const float levels = perLevel * b;
  const float scaled = levels * multiplier;
  const float rated = CostToLevelRatio(distanceLevel) * scaled;
  const float marked = rated * 1.5f;
  return marked + b;
}

float DistancePriceValue(int32_t distanceLevel) {
  // The level plus 150 is an integer sum; done wide so a huge level cannot overflow it.
  const float reach = static_cast<float>(static_cast<int64_t>(distanceLevel) + 150);
  const float multiplier = static_cast<float>(maxSetMultiplier(distanceLevel));
  const float fuel = reach * 0.3f;
  const float scaled = fuel * multiplier;
  const float rated = CostToLevelRatio(distanceLevel) * scaled;
  const float marked = rated * 1.5f;
  return marked + static_cast<float>(distanceLevel);
}

int32_t RoundPrice(float v) {
  if (std::isnan(v)) return kMax;  // cannot come from the rules; an unbuyable price is the safe answer
  // In double every float and its floor are exact, and so is v - floor(v).
  const double x = static_cast<double>(v);
  const double whole = std::floor(x);
  const double fraction = x - whole;
  double rounded = whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) rounded = whole + 1.0;
  if (rounded >= static_cast<double>(kMax)) return kMax;
  if (rounded <= static_cast<double>(kMin)) return kMin;
  return static_cast<int32_t>(rounded);
}

int32_t BoostPrice(int32_t boostLevel, int32_t distanceLevel) {
  return RoundPrice(BoostPriceValue(boostLevel, distanceLevel));
}

int32_t DistancePrice(int32_t distanceLevel) { return RoundPrice(DistancePriceValue(distanceLevel)); }

std::optional<int32_t> PropValue(int32_t propSet, int32_t propKind) {
  if (propSet < 1 || propSet > 6 || propKind < 0 || propKind > 5) return std::nullopt;
  return kPropValues[static_cast<size_t>(propSet - 1)][static_cast<size_t>(propKind)];
}

std::optional<int32_t> CarTierMinimum(int32_t car) {
  if (car < 1 || car > 70) return std::nullopt;
  if (car <= 12) return 50;
  if (car <= 23) return 200;
  if (car <= 34) return 400;
  if (car <= 45) return 700;
  if (car <= 56) return 1200;
  return 1800;
}

int32_t SaturatingAdd(int32_t a, int64_t b) {
  constexpr int64_t kWide = int64_t{1} << 40;  // far beyond 32 bits, far from 64-bit overflow
  const int64_t sum = static_cast<int64_t>(a) + std::clamp(b, -kWide, kWide);
  if (sum > kMax) return kMax;
  if (sum < kMin) return kMin;
  return static_cast<int32_t>(sum);
}

}  // namespace bm::upgrade_prices
