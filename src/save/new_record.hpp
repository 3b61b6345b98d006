#pragma once
// What a new player record starts with: the first Gold, the upgrade levels and their prices, the
// cars owned and the car price table. The built-in values are the game's own; a simulation of
// another economy replaces them for its process (the economy does so when it is replaced), so the
// record never has to ask the economy.
#include <cstdint>
#include <vector>

namespace bm {

struct NewRecord {
  int32_t gold = 0;
  int32_t boostLevel = 0;
  int32_t boostPrice = 0;
  int32_t distanceLevel = 0;
  int32_t distancePrice = 0;
  int32_t cars = 0;
  std::vector<int32_t> carPrices;  // cars 1..70 in roster order

  bool operator==(const NewRecord&) const = default;
};

// The values this build starts a record with.
const NewRecord& BuiltInNewRecord();

// The values in use: the built-in ones unless a simulation replaced them.
const NewRecord& CurrentNewRecord();

// For simulations only: new records of this process start with `values` from now on (until
// RestoreBuiltInNewRecord or a new process).
void StartNewRecordsWith(const NewRecord& values);
void RestoreBuiltInNewRecord();

}  // namespace bm
