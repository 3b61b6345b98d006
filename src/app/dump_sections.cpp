#include "app/state_dump.hpp"

namespace bm::app {

void AddGameSections(StateDump& dump) {
  // The scene references of the components a tester looks at, by field name.
  static const std::vector<std::string> kExposing = {"GameManager", "UpgradeSystem", "CarController", "MuteMusicDetect",
                                                     "MuteSoundsDetect"};
  dump.Add("objects", [](DumpScene& d) { return d.Exposed(kExposing)["objects"]; });
  dump.Add("texts", [](DumpScene& d) { return d.Exposed(kExposing)["texts"]; });
  dump.Add("buttons", [](DumpScene& d) { return d.Exposed(kExposing)["buttons"]; });
  AddRunSections(dump);
  AddEconomySections(dump);
  AddAdsSections(dump);
  AddServicesSections(dump);
}

}  // namespace bm::app
