#include "progression/economy.hpp"

#include "platform/engine/process_value.hpp"
#include "save/new_record.hpp"

namespace bm::economy {
namespace {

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
  e.multiplier = {{200, 30}, {400, 60}, {700, 90}, {1200, 120}, {1800, 150}};
  e.ratio = {{100, 0.6f}, {200, 1.0f}, {300, 1.5f}, {400, 2.0f}, {500, 2.5f}, {600, 3.0f}, {700, 3.5f}, {800, 4.0f}};
  e.carTiers = {{1, 50}, {13, 200}, {24, 400}, {35, 700}, {46, 1200}, {57, 1800}};
  // The record a new player starts with is the save's; the economy plays with the same numbers.
  const NewRecord& start = BuiltInNewRecord();
  e.carPrices = start.carPrices;
  e.startGold = start.gold;
  e.startBoostLevel = start.boostLevel;
  e.startBoostPrice = start.boostPrice;
  e.startDistanceLevel = start.distanceLevel;
  e.startDistancePrice = start.distancePrice;
  e.startCars = start.cars;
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
  // New records of the simulation start as its economy says.
  StartNewRecordsWith({.gold = economy.startGold,
                       .boostLevel = economy.startBoostLevel,
                       .boostPrice = economy.startBoostPrice,
                       .distanceLevel = economy.startDistanceLevel,
                       .distancePrice = economy.startDistancePrice,
                       .cars = economy.startCars,
                       .carPrices = economy.carPrices});
}

void RestoreBuiltIn() {
  Simulating() = false;
  RestoreBuiltInNewRecord();
}

}  // namespace bm::economy
