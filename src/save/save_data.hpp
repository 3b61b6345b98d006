#pragma once
// The one persisted player record. Every component loads its own copy, changes it and saves the
// whole record back within one call (see SaveSystem).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "progression/economy.hpp"

namespace bm {

inline constexpr int kCarCount = 70;
// Car tables are indexed by car number 1..70; entry 0 belongs to no car.
inline constexpr int kCarTableSize = kCarCount + 1;

// The price table the record starts with: the economy's car prices (built in: car n costs n * 1500 * tier, car 1 free).
std::vector<int32_t> DefaultCarCosts();
// The name table the record starts with; entry 0 is absent.
std::vector<std::optional<std::string>> DefaultCarNames();

struct SaveData {
  // The record a stream leaves when it lacks members: each at the zero value of its type
  // (0, false, absent arrays and text, empty tables).
  struct ZeroValues {};

  SaveData() = default;
  explicit SaveData(ZeroValues);

  // Member order is the member order of the file's class record.
  // A new record starts with the economy's starting values.
  int32_t totalPoints = economy::Current().startGold;
  int32_t boostCost = economy::Current().startBoostPrice;
  int32_t distanceCost = economy::Current().startDistancePrice;
  int32_t boostLevel = economy::Current().startBoostLevel;
  int32_t distanceLevel = economy::Current().startDistanceLevel;
  int32_t muteMusic = 0;
  int32_t muteSounds = 0;
  std::optional<std::vector<int32_t>> eventData;
  std::optional<std::vector<bool>> isEventOnce;
  std::optional<std::vector<int32_t>> carEventData;
  std::optional<std::vector<bool>> isCarEventOnce;
  int32_t highestScore = 0;
  int32_t myCars = economy::Current().startCars;
  int32_t currentCar = 1;
  std::vector<int32_t> carCost = DefaultCarCosts();
  std::vector<std::optional<std::string>> carNames = DefaultCarNames();
  bool firstGameLaunch = true;
  std::optional<std::string> UniqueUserID = std::string();
  int32_t unlockedCarsUsingOffertoro = 0;
  int32_t rvWatched = 0;

  bool operator==(const SaveData&) const = default;
};

// Table readers for game code. A record read from a foreign file may carry short tables or a
// car number outside 1..70: a missing entry reads as an empty name, and as a price no Gold total
// can reach (INT32_MAX), so such a car can never be bought. The first miss of each table is logged.
// True when car is 1..70 and both tables hold an entry for it.
bool CarInTables(const SaveData& data, int car);
const std::string& CarName(const SaveData& data, int car);
int32_t CarCost(const SaveData& data, int car);

}  // namespace bm
