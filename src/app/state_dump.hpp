#pragma once
// The scenario runner's dump: one JSON object made of named sections. The runner owns `time`,
// `frame`, `step` and `log`; each subsystem adds its own sections.
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/scene.hpp"

namespace bm::app {

class StateDump {
 public:
  using Section = std::function<nlohmann::json(engine::Scene&)>;

  void Add(std::string name, Section section);
  bool Has(const std::string& name) const;
  // Every section, in the order added.
  nlohmann::json Build(engine::Scene& scene) const;

 private:
  std::vector<std::pair<std::string, Section>> sections_;
};

// Adds the game's sections (objects, texts, car, ...) as far as the game has them.
void AddGameSections(StateDump& dump);
// Each subsystem's sections; AddGameSections calls them.
void AddRunSections(StateDump& dump);       // car, camera, timer, network, level
void AddEconomySections(StateDump& dump);   // garage, run, save
void AddAdsSections(StateDump& dump);       // audio, ads
void AddServicesSections(StateDump& dump);  // prefs, window, analytics

// Walks the components' exposed references: field name -> object, for the named component types.
nlohmann::json ExposedObjects(engine::Scene& scene, const std::vector<std::string>& componentTypes);

}  // namespace bm::app
