/*
 * Builds the starting car tables and answers lookups in a record's own tables. Car numbers index
 * the tables directly, so both builders put a placeholder at 0. Lookups check the range first and
 * fall back to a fixed value, with a warning, when an entry is missing.
 */
#include "save/save_data.hpp"

#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"

#include <array>
#include <climits>
#include <string_view>

namespace bm {
namespace {

// Car names 1..70 in roster order; their prices are the new record's. Written into every save
// as they stand, "LIMOUSINCE" (car 69) included: a corrected name would not match older saves.
constexpr std::array<std::string_view, kCarCount> kCarNames{{
    "ROAD SERVICE",   "RED SPEEDSTER",     "SNOWMOBILE",
    "STINGER",        "BLUE MUSCLE",       "TAXI DRIVER",
    "SHADE BRAWLER",  "RED PICKUP",        "TRACTOR",
    "FRESH COCO",     "OCEAN SPEEDSTER",   "SNOW MARSHAL",
    "BLAZE RACER",    "PIZZA KING",        "LAVENDER KNIGHT",
    "ORANGE BRAWLER", "LIME FORK",         "MIDNIGHT SAMURAI",
    "COSMIC RACER",   "WHITE FALCON",      "GARBAGE TRUCK",
    "BONE KNIGHT",    "NAVY SEDAN",        "DUMPER",
    "RED BRAWLER",    "MATCHA SPEEDSTER",  "ROLLER",
    "HYPER RACER",    "SUNSET SAMURAI",    "PATROL",
    "VANILLA MUSCLE", "SKY SPEEDSTER",     "STRAWBERRY JEEP",
    "ORANGE MUSCLE",  "EXCAVATOR",         "RED CHILI MUSCLE",
    "VIOLET KNIGHT",  "SCARLET BRAWLER",   "CHARCOAL KNIGHT",
    "ROYAL MUSCLE",   "APRICOT SPEEDSTER", "PONY",
    "RUBY STAR",      "MOSS JUMPER",       "AQUA SPEEDSTER",
    "ICECREAM VAN",   "LATTE SPEEDSTER",   "CASH SECURE",
    "PUMPKIN FALCON", "MOCHA MUSCLE",      "AMBULANCE",
    "KIWI STAR",      "SHADOW JUMPER",     "FIRETRUCK",
    "PICKLE MUSCLE",  "SILVER MUSCLE",     "BUS",
    "ICY STAR",       "PAPAYA JUMPER",     "SHADOWROCK SAMURAI",
    "PAVER",          "AMETHYST MUSCLE",   "ALBINO STAR",
    "HARVESTER",      "JAZZY RACER",       "ROSE FALCON",
    "AMBER RACER",    "BLACK STAR",        "LIMOUSINCE",
    "MOLTEN TITAN",
}};

// Logged once per process and table, so a broken table does not flood the log.
engine::ProcessValue<bool>& MissReported(bool name) {
  // Separate flags, so a missing name does not silence the first warning about a price. Returned
  // by reference because FirstMiss sets the flag through it.
  static engine::ProcessValue<bool> nameMiss{false};
  static engine::ProcessValue<bool> costMiss{false};
  return name ? nameMiss : costMiss;
}

bool FirstMiss(bool name) {
  engine::ProcessValue<bool>& reported = MissReported(name);
  if (reported) return false;
  reported = true;
  return true;
}

// Rejects car 0 even though the tables have a slot for it, and car 71 even if a loaded table is
// longer. With a table of 10 entries, car 9 passes and car 10 does not.
bool InRange(int car, size_t tableSize) { return car >= 1 && car <= kCarCount && static_cast<size_t>(car) < tableSize; }

}  // namespace

SaveData::SaveData(ZeroValues)
    : boostCost(0),
      distanceCost(0),
      boostLevel(0),
      distanceLevel(0),
      myCars(0),
      currentCar(0),
      carCost(),
      carNames(),
      firstGameLaunch(false),
      UniqueUserID() {}

std::vector<int32_t> DefaultCarCosts() {
  std::vector<int32_t> costs;
  costs.reserve(kCarTableSize);
  // Shifts the list by one, so carPrices[0] becomes the price of car 1. The table's length follows
  // that list, not kCarTableSize.
  costs.push_back(0);
  const std::vector<int32_t>& prices = CurrentNewRecord().carPrices;
  costs.insert(costs.end(), prices.begin(), prices.end());
  return costs;
}

std::vector<std::optional<std::string>> DefaultCarNames() {
  std::vector<std::optional<std::string>> names;
  names.reserve(kCarTableSize);
  // Absent rather than an empty string: the two compare unequal in SaveData's operator==.
  names.emplace_back(std::nullopt);
  for (std::string_view name : kCarNames) names.emplace_back(std::string(name));
  return names;
}

bool CarInTables(const SaveData& data, int car) {
  // The range checks must stay ahead of the indexing, which is unchecked. Unlike CarName and
  // CarCost, this logs nothing.
  return InRange(car, data.carCost.size()) && InRange(car, data.carNames.size()) &&
         data.carNames[static_cast<size_t>(car)].has_value();
}

// The result refers into data or to the static empty string, so it must not be used after data is
// destroyed or its name table changes. A stored empty name is returned without a warning; an
// absent one counts as a miss.
const std::string& CarName(const SaveData& data, int car) {
  static const std::string kNoName;
  if (InRange(car, data.carNames.size())) {
    if (const auto& name = data.carNames[static_cast<size_t>(car)]) return *name;
  }
  if (FirstMiss(true)) {
    log::Warn("car {} has no name in the saved table of {} entries", car, data.carNames.size());
  }
  return kNoName;
}

int32_t CarCost(const SaveData& data, int car) {
  if (InRange(car, data.carCost.size())) return data.carCost[static_cast<size_t>(car)];
  if (FirstMiss(false)) {
    log::Warn("car {} has no price in the saved table of {} entries", car, data.carCost.size());
  }
  // Adding to this value would overflow int32_t, so callers should only compare it.
  return INT32_MAX;
}

}  // namespace bm
