#pragma once
// The one persisted player record. Every component loads its own copy, changes it and saves the
// whole record back within one call (see SaveSystem).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "save/new_record.hpp"

namespace bm {

inline constexpr int kCarCount = 70;
// Car tables are indexed by car number 1..70; entry 0 belongs to no car.
inline constexpr int kCarTableSize = kCarCount + 1;

// The price table the record starts with (see NewRecord), entry 0 for no car.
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
  // A new record starts with the values of CurrentNewRecord.
  int32_t totalPoints = CurrentNewRecord().gold;
  int32_t boostCost = CurrentNewRecord().boostPrice;
  int32_t distanceCost = CurrentNewRecord().distancePrice;
  int32_t boostLevel = CurrentNewRecord().boostLevel;
  int32_t distanceLevel = CurrentNewRecord().distanceLevel;
  int32_t muteMusic = 0;
  int32_t muteSounds = 0;
  std::optional<std::vector<int32_t>> eventData;
  std::optional<std::vector<bool>> isEventOnce;
  std::optional<std::vector<int32_t>> carEventData;
  std::optional<std::vector<bool>> isCarEventOnce;
  int32_t highestScore = 0;
  int32_t myCars = CurrentNewRecord().cars;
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
