/*
 * Turns the default roster names into one prefab per car, whose build function gives the root
 * object a mesh renderer with the mesh from CarModel.
 */
#include "content/car_templates.hpp"

#include <string>

#include "content/car_models.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/renderers.hpp"
#include "save/save_data.hpp"

namespace bm::content {
namespace {

std::vector<engine::PrefabRef> BuildCars() {
  const auto names = DefaultCarNames();
  std::vector<engine::PrefabRef> cars;
  for (int car = 1; car <= kCarCount; ++car) {
    // Names are indexed by car number, so slot 0 is skipped, while the list built here holds car 1
    // at index 0.
    const std::string name = names[static_cast<size_t>(car)].value_or("");
    cars.push_back(
        engine::MakePrefab("Car" + std::to_string(car) + " " + name, "", [car, name](engine::GameObject& root) {
          root.AddComponent<engine::MeshRenderer>().mesh = CarModel(car, name);
        }));
  }
  return cars;
}

}  // namespace

const std::vector<engine::PrefabRef>& CarTemplates() {
  static const std::vector<engine::PrefabRef> cars = BuildCars();
  return cars;
}

}  // namespace bm::content
