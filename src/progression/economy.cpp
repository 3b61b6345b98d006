/*
 * Supplies the economy's numbers, either the built-in set or one a simulation put in its place.
 * Current checks the switch on each call, so callers see a change at their next call. SimulateWith
 * copies its argument into separate storage, which leaves the built-in set untouched for
 * RestoreBuiltIn to return to.
 */
#include "progression/economy.hpp"

#include "platform/engine/process_value.hpp"

namespace bm::economy {
namespace {

// Fields not assigned here keep the defaults declared in the struct.
Economy MakeBuiltIn() {
  Economy e;
  e.propValues = {{
      {5, 5, 8, 10, 35, 60},
      {10, 10, 16, 20, 70, 120},
      {15, 15, 24, 30, 105, 180},
      {20, 20, 32, 40, 140, 240},
      {25, 25, 40, 50, 175, 300},
      {30, 30, 60, 200, 300, 500},
  }};
  // Limits are inclusive: level 200 gives 30 and level 201 gives 60.
  e.multiplier = {{200, 30}, {400, 60}, {700, 90}, {1200, 120}, {1800, 150}};
  e.ratio = {{100, 0.6f}, {200, 1.0f}, {300, 1.5f}, {400, 2.0f}, {500, 2.5f}, {600, 3.0f}, {700, 3.5f}, {800, 4.0f}};
  e.carTiers = {{1, 50}, {13, 200}, {24, 400}, {35, 700}, {46, 1200}, {57, 1800}};
  // Entry n - 1 prices car n. Prices jump where a tier begins: car 12 costs 18000, car 13 costs
  // 39000.
  e.carPrices = {
      0,      3000,   4500,   6000,   7500,   9000,   10500,  12000,  13500,  15000,  16500,  18000,  39000,  42000,
      45000,  48000,  51000,  54000,  57000,  60000,  63000,  66000,  69000,  108000, 112500, 117000, 121500, 126000,
      130500, 135000, 139500, 144000, 148500, 153000, 210000, 216000, 222000, 228000, 234000, 240000, 246000, 252000,
      258000, 264000, 270000, 345000, 352500, 360000, 367500, 375000, 382500, 390000, 397500, 405000, 412500, 420000,
      513000, 522000, 531000, 540000, 549000, 558000, 567000, 576000, 585000, 594000, 603000, 612000, 621000, 630000,
  };
  return e;
}

// The simulation's values; only read while the switch is on. The switch is a process value, so
// a test that starts a fresh process starts with the built-in economy.
Economy& Simulated() {
  static Economy simulated;
  return simulated;
}

engine::ProcessValue<bool>& Simulating() {
  static engine::ProcessValue<bool> on{false};
  return on;
}

}  // namespace

const Economy& BuiltIn() {
  static const Economy builtIn = MakeBuiltIn();
  return builtIn;
}

const Economy& Current() { return Simulating() ? Simulated() : BuiltIn(); }

void SimulateWith(const Economy& economy) {
  Simulated() = economy;
  Simulating() = true;
}

void RestoreBuiltIn() { Simulating() = false; }

}  // namespace bm::economy
