#pragma once
// The 70 car bodies of the roster, in roster order (entry n - 1 is car n): one template per car
// with the car's procedural model, for CarController.playCar and GarageScript.cars.
// Built on first use and shared; main thread only.
#include <vector>

#include "platform/engine/prefab.hpp"

namespace bm::content {

const std::vector<engine::PrefabRef>& CarTemplates();

}  // namespace bm::content
