/*
 * Registers the garage, run and save sections of the state dump. The first two read live
 * components, reached from the object tagged GM through its UpgradeSystem to the garage it refers
 * to. The save section reads the stored bytes instead, so it can differ from what the running game
 * holds. Whatever cannot be found is written as JSON null, so the keys of the first two sections
 * are the same in every scene.
 */
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "app/scenario_runner.hpp"
#include "app/state_dump.hpp"
#include "game/garage_script.hpp"
#include "platform/engine/game_object.hpp"
#include "progression/upgrade_system.hpp"
#include "save/nrbf_save_stream.hpp"
#include "save/save_system.hpp"

namespace bm::app {
namespace {

using nlohmann::json;

UpgradeSystem* Upgrades(engine::Scene& scene) {
  engine::GameObject* gm = scene.FindWithTag("GM");
  return gm ? gm->GetComponent<UpgradeSystem>() : nullptr;
}

// Each link may be absent, and a break anywhere gives nullptr. A non-null garage therefore implies
// that the UpgradeSystem exists too.
GarageScript* Garage(engine::Scene& scene) {
  UpgradeSystem* upgrades = Upgrades(scene);
  engine::GameObject* garage = upgrades ? upgrades->garage.get() : nullptr;
  return garage ? garage->GetComponent<GarageScript>() : nullptr;
}

// Keeps an absent value apart from an empty one: no string becomes null, while an empty string
// stays "".
template <class T>
json OrNull(const std::optional<T>& value) {
  return value ? json(*value) : json();
}

json RecordJson(const SaveData& d) {
  // Starts as an explicit array so that no names gives [] rather than null. An absent name still
  // takes its place as null, which keeps the later names at their own index.
  json names = json::array();
  for (const auto& name : d.carNames) names.push_back(OrNull(name));
  return {
      {"totalPoints", d.totalPoints},
      {"boostCost", d.boostCost},
      {"distanceCost", d.distanceCost},
      {"boostLevel", d.boostLevel},
      {"distanceLevel", d.distanceLevel},
      {"muteMusic", d.muteMusic},
      {"muteSounds", d.muteSounds},
      {"eventData", OrNull(d.eventData)},
      {"isEventOnce", OrNull(d.isEventOnce)},
      {"carEventData", OrNull(d.carEventData)},
      {"isCarEventOnce", OrNull(d.isCarEventOnce)},
      {"highestScore", d.highestScore},
      {"myCars", d.myCars},
      {"currentCar", d.currentCar},
      {"carCost", d.carCost},
      {"carNames", names},
      {"firstGameLaunch", d.firstGameLaunch},
      {"UniqueUserID", OrNull(d.UniqueUserID)},
      {"unlockedCarsUsingOffertoro", d.unlockedCarsUsingOffertoro},
      {"rvWatched", d.rvWatched},
  };
}

// The record as the file holds it now. Unlike SaveSystem::Load this never creates the file.
// The replay reads it every second while it seldom changes: the same bytes give the record
// made of them last time without reading the record again.
json SavedRecord() {
  struct Last {
    std::optional<std::string> bytes;
    json record;
  };
  // Lives as long as the real process, across scenes. That is harmless to the result because the
  // bytes themselves are the key: a changed file misses the cache.
  static Last last;
  std::optional<std::string> bytes = SaveSystem::PeekBytes();
  // Both sides must hold bytes for a hit. With no saved bytes the code falls through, and the
  // result is null.
  if (bytes && last.bytes && *bytes == *last.bytes) return last.record;
  std::optional<SaveData> record;
  if (bytes) record = ReadSaveStream({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
  json value = record ? RecordJson(*record) : json();
  // The bytes are moved only now, since the reader above was given a view into them. The record is
  // copied into the cache because value is still to be returned.
  last = {std::move(bytes), value};
  return value;
}

}  // namespace

// The callbacks capture nothing and look their components up on each call, so no pointer outlives
// a scene that is cleared and rebuilt.
void AddEconomySections(StateDump& dump) {
  dump.Add("garage", [](engine::Scene& scene) {
    UpgradeSystem* upgrades = Upgrades(scene);
    GarageScript* garage = Garage(scene);
    // 0 stands for no showcased car, whether the garage is missing or reports 0 itself; both come
    // out as null.
    const int shown = garage ? garage->showcaseCar() : 0;
    return json{{"displayCar", upgrades ? json(upgrades->displayCar) : json()},
                {"showcase", shown ? json(shown) : json()},
                {"heading", garage ? json(garage->currentRotation) : json()}};
  });
  dump.Add("run", [](engine::Scene& scene) {
    UpgradeSystem* upgrades = Upgrades(scene);
    return json{{"duringPlayPoints", upgrades ? json(upgrades->duringPlayPoints) : json()},
                {"duringPlaySmashed", upgrades ? json(upgrades->duringPlaySmashed) : json()}};
  });
  dump.Add("save", [](engine::Scene&) { return SavedRecord(); });
}

}  // namespace bm::app
