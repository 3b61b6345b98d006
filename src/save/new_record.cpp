#include "save/new_record.hpp"

#include "platform/engine/process_value.hpp"

namespace bm {
namespace {

NewRecord MakeBuiltIn() {
  NewRecord r;
  r.gold = 0;
  r.boostLevel = 3;
  r.boostPrice = 300;
  r.distanceLevel = 50;
  r.distancePrice = 300;
  r.cars = 1;
  // Car 1 is free; then n * 1500 * the car's tier.
  r.carPrices = {
      0,      3000,   4500,   6000,   7500,   9000,   10500,  12000,  13500,  15000,  16500,  18000,  39000,  42000,
      45000,  48000,  51000,  54000,  57000,  60000,  63000,  66000,  69000,  108000, 112500, 117000, 121500, 126000,
      130500, 135000, 139500, 144000, 148500, 153000, 210000, 216000, 222000, 228000, 234000, 240000, 246000, 252000,
      258000, 264000, 270000, 345000, 352500, 360000, 367500, 375000, 382500, 390000, 397500, 405000, 412500, 420000,
      513000, 522000, 531000, 540000, 549000, 558000, 567000, 576000, 585000, 594000, 603000, 612000, 621000, 630000,
  };
  return r;
}

// The simulation's values; only read while the switch is on. The switch is a process value, so a
// restart starts with the built-in record, as the economy's own switch does.
NewRecord& Simulated() {
  static NewRecord simulated;
  return simulated;
}

engine::ProcessValue<bool>& Simulating() {
  static engine::ProcessValue<bool> on{false};
  return on;
}

}  // namespace

const NewRecord& BuiltInNewRecord() {
  static const NewRecord builtIn = MakeBuiltIn();
  return builtIn;
}

const NewRecord& CurrentNewRecord() { return Simulating() ? Simulated() : BuiltInNewRecord(); }

void StartNewRecordsWith(const NewRecord& values) {
  Simulated() = values;
  Simulating() = true;
}

void RestoreBuiltInNewRecord() { Simulating() = false; }

}  // namespace bm
