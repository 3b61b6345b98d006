#include "app/state_dump.hpp"

namespace bm::app {

void AddGameSections(StateDump& dump) {
  // The scene references of the components a tester looks at, by field name.
  static const std::vector<std::string> kExposing = {"GameManager", "UpgradeSystem", "CarController", "MuteMusicDetect",
                                                     "MuteSoundsDetect"};
  dump.Add("objects", [](engine::Scene& s) { return ExposedObjects(s, kExposing)["objects"]; });
  dump.Add("texts", [](engine::Scene& s) { return ExposedObjects(s, kExposing)["texts"]; });
  dump.Add("buttons", [](engine::Scene& s) { return ExposedObjects(s, kExposing)["buttons"]; });
  AddRunSections(dump);
  AddEconomySections(dump);
  AddAdsSections(dump);
  AddServicesSections(dump);
}

}  // namespace bm::app
