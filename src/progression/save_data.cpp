/*
 * Holds the built-in car roster, builds a new record's name and price tables from it, and looks
 * cars up in a record's own tables. Those tables are indexed by car number, with slot 0 as filler.
 * Lookups never fall back to the roster: a car missing from the record's table gets an empty name
 * or the highest possible price, with one warning per table and process.
 */
#include "progression/save_data.hpp"

#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"

#include <array>
#include <climits>
#include <string_view>

namespace bm {
namespace {

// The position in kCars sets the car number: the third row, at index 2, is car 3 at 4500. Moving a
// row would change which car a saved number means.
struct CarEntry {
  std::string_view name;
  int32_t price;
};

// Cars 1..70 in roster order.
constexpr std::array<CarEntry, kCarCount> kCars{{
    {"ROAD SERVICE", 0},
    {"RED SPEEDSTER", 3000},
    {"SNOWMOBILE", 4500},
    {"STINGER", 6000},
    {"BLUE MUSCLE", 7500},
    {"TAXI DRIVER", 9000},
    {"SHADE BRAWLER", 10500},
    {"RED PICKUP", 12000},
    {"TRACTOR", 13500},
    {"FRESH COCO", 15000},
    {"OCEAN SPEEDSTER", 16500},
    {"SNOW MARSHAL", 18000},
    {"BLAZE RACER", 39000},
    {"PIZZA KING", 42000},
    {"LAVENDER KNIGHT", 45000},
    {"ORANGE BRAWLER", 48000},
    {"LIME FORK", 51000},
    {"MIDNIGHT SAMURAI", 54000},
    {"COSMIC RACER", 57000},
    {"WHITE FALCON", 60000},
    {"GARBAGE TRUCK", 63000},
    {"BONE KNIGHT", 66000},
    {"NAVY SEDAN", 69000},
    {"DUMPER", 108000},
    {"RED BRAWLER", 112500},
    {"MATCHA SPEEDSTER", 117000},
    {"ROLLER", 121500},
    {"HYPER RACER", 126000},
    {"SUNSET SAMURAI", 130500},
    {"PATROL", 135000},
    {"VANILLA MUSCLE", 139500},
    {"SKY SPEEDSTER", 144000},
    {"STRAWBERRY JEEP", 148500},
    {"ORANGE MUSCLE", 153000},
    {"EXCAVATOR", 210000},
    {"RED CHILI MUSCLE", 216000},
    {"VIOLET KNIGHT", 222000},
    {"SCARLET BRAWLER", 228000},
    {"CHARCOAL KNIGHT", 234000},
    {"ROYAL MUSCLE", 240000},
    {"APRICOT SPEEDSTER", 246000},
    {"PONY", 252000},
    {"RUBY STAR", 258000},
    {"MOSS JUMPER", 264000},
    {"AQUA SPEEDSTER", 270000},
    {"ICECREAM VAN", 345000},
    {"LATTE SPEEDSTER", 352500},
    {"CASH SECURE", 360000},
    {"PUMPKIN FALCON", 367500},
    {"MOCHA MUSCLE", 375000},
    {"AMBULANCE", 382500},
    {"KIWI STAR", 390000},
    {"SHADOW JUMPER", 397500},
    {"FIRETRUCK", 405000},
    {"PICKLE MUSCLE", 412500},
    {"SILVER MUSCLE", 420000},
    {"BUS", 513000},
    {"ICY STAR", 522000},
    {"PAPAYA JUMPER", 531000},
    {"SHADOWROCK SAMURAI", 540000},
    {"PAVER", 549000},
    {"AMETHYST MUSCLE", 558000},
    {"ALBINO STAR", 567000},
    {"HARVESTER", 576000},
    {"JAZZY RACER", 585000},
    {"ROSE FALCON", 594000},
    {"AMBER RACER", 603000},
    {"BLACK STAR", 612000},
    {"LIMOUSINCE", 621000},
    {"MOLTEN TITAN", 630000},
}};

// Logged once per process and table, so a broken table does not flood the log.
engine::ProcessValue<bool>& MissReported(bool name) {
  static engine::ProcessValue<bool> nameMiss{false};
  static engine::ProcessValue<bool> costMiss{false};
  return name ? nameMiss : costMiss;
}

// True only for the first miss in the given table; asking also marks it as reported.
bool FirstMiss(bool name) {
  engine::ProcessValue<bool>& reported = MissReported(name);
  if (reported) return false;
  reported = true;
  return true;
}

// Both limits count, as a saved table may be shorter or longer than the roster. With 71 entries
// cars 1 to 70 pass; with 20 entries car 19 is the last. Testing `car >= 1` first keeps negative
// numbers away from the cast.
bool InRange(int car, size_t tableSize) {
  return car >= 1 && car <= kCarCount && static_cast<size_t>(car) < tableSize;
}

}  // namespace

// The blank that ReadSaveStream fills: the tables are empty and the user id is absent, in place of
// a new player's values.
SaveData::SaveData(ZeroValues)
    : boostCost(0), distanceCost(0), boostLevel(0), distanceLevel(0), myCars(0), currentCar(0), carCost(), carNames(),
      firstGameLaunch(false), UniqueUserID() {}

std::vector<int32_t> DefaultCarCosts() {
  std::vector<int32_t> costs;
  costs.reserve(kCarTableSize);
  // Filler for slot 0, so that costs[2] is car 2's price, 3000.
  costs.push_back(0);
  for (const CarEntry& car : kCars) costs.push_back(car.price);
  return costs;
}

std::vector<std::optional<std::string>> DefaultCarNames() {
  std::vector<std::optional<std::string>> names;
  names.reserve(kCarTableSize);
  // Slot 0 holds no name at all, not an empty one; the save stream writes it as a null.
  names.emplace_back(std::nullopt);
  for (const CarEntry& car : kCars) names.emplace_back(std::string(car.name));
  return names;
}

// Needs both a price slot and a present name. It logs nothing, so callers can probe with it
// without using up the one warning.
bool CarInTables(const SaveData& data, int car) {
  return InRange(car, data.carCost.size()) && InRange(car, data.carNames.size()) &&
         data.carNames[static_cast<size_t>(car)].has_value();
}

const std::string& CarName(const SaveData& data, int car) {
  // Static, so the returned reference outlives the call. A found name refers into `data` instead
  // and lasts only as long as that table entry.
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
  // A car without a price must not look free, so it costs the most an int32_t can hold.
  return INT32_MAX;
}

}  // namespace bm
