#pragma once
// The scenario runner's dump: one JSON object made of named sections. The runner owns `time`,
// `frame`, `step` and `log`; each subsystem adds its own sections.
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm::app {

// The scene as the sections of one dump read it: the components of each type are found in one
// walk over the objects, made when a section first asks, instead of one walk per section. Valid
// while the scene does not change (one Build).
class DumpScene {
 public:
  explicit DumpScene(engine::Scene& scene) : scene_(&scene) {}
  DumpScene(const DumpScene&) = delete;
  DumpScene& operator=(const DumpScene&) = delete;

  engine::Scene& scene() const { return *scene_; }
  // Forgets the last survey, for another Build of this or another scene; keeps the storage.
  void Reset(engine::Scene& scene);

  // The components of that type name, in the order of a walk (object by object, each object's
  // in the order they were added).
  std::vector<engine::Component*> Of(std::string_view typeName);
  // The first T in that order, on an active object or not. T is found by its type name, so a
  // component class derived from T must keep T's name.
  template <class T>
  T* First() {
    for (engine::Component* c : Of(T::kTypeName)) {
      if (auto* t = dynamic_cast<T*>(c)) return t;
    }
    return nullptr;
  }
  // Objects active in the hierarchy that carry a component of that type name.
  int CountActive(std::string_view typeName);

  // For a walk the caller makes anyway: every object it visits, in the scene's order, then
  // Surveyed(). Without that, the first question makes the walk.
  void Visit(const engine::GameObject& object);
  void Surveyed() { surveyed_ = true; }

  // The exposed references of these component types (see ExposedObjects), worked out once.
  const nlohmann::json& Exposed(const std::vector<std::string>& types);

 private:
  struct Found {
    uint64_t order;
    engine::Component* component;
  };
  // The components of one class, found by the address of its type name (one per class).
  struct Type {
    std::string_view name;
    std::vector<Found> found;
  };
  void Survey();
  std::vector<Found> Listed(std::string_view typeName);

  engine::Scene* scene_;
  bool surveyed_ = false;
  uint64_t visited_ = 0;
  std::vector<Type> types_;
  std::unordered_map<const char*, size_t> typeIndex_;
  // The type last seen at each of a few places: a walk meets the same few classes over and over.
  std::array<std::pair<const char*, size_t>, 64> recent_{};
  std::vector<std::pair<std::vector<std::string>, nlohmann::json>> exposed_;  // worked out so far
};

class StateDump {
 public:
  using Section = std::function<nlohmann::json(DumpScene&)>;

  // A section that reads the scene through the survey, or one that needs only the scene.
  void Add(std::string name, Section section);
  void Add(std::string name, std::function<nlohmann::json(engine::Scene&)> section);
  bool Has(const std::string& name) const;
  // Every section, in the order added.
  nlohmann::json Build(engine::Scene& scene) const;
  // One section; nothing when there is no such section.
  std::optional<nlohmann::json> BuildOne(const std::string& name, DumpScene& scene) const;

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
nlohmann::json ExposedObjects(DumpScene& scene, const std::vector<std::string>& componentTypes);

}  // namespace bm::app
