#pragma once
// The records the save-churn helper writes: record n differs from n-1 in every kind of member
// and in length, so a torn or mixed file cannot pass for a good one.
#include <cstdint>
#include <string>

#include "save/save_data.hpp"

namespace bm::test {

inline SaveData ChurnRecord(int32_t n) {
  SaveData d;
  d.totalPoints = n;
  d.highestScore = n * 7;
  d.myCars = 1 + n % kCarCount;
  d.UniqueUserID = "ID-" + std::to_string(n) + "-" + std::string(static_cast<size_t>(n % 97), 'x');
  d.carNames[static_cast<size_t>(1 + n % kCarCount)] = "car " + std::to_string(n);
  if (n % 3 != 0) {
    d.eventData.emplace();
    d.isEventOnce.emplace();
    for (int32_t i = 0; i < n % 11; ++i) {
      d.eventData->push_back(n + i);
      d.isEventOnce->push_back(i % 2 == 0);
    }
  }
  d.firstGameLaunch = n % 2 == 0;
  return d;
}

// Record n with a player ID long enough to need several kilobytes more than ChurnRecord(n - 1).
inline SaveData LargeChurnRecord(int32_t n) {
  SaveData d = ChurnRecord(n);
  d.UniqueUserID = std::string(4096, 'y');
  return d;
}

}  // namespace bm::test
