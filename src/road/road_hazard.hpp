#pragma once
// What obstacles and blockers share: how the car's touch ends them or the car, and the revive's
// clearing distance.
#include "platform/engine/collider.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"
#include "platform/engine/prefab.hpp"

namespace bm::road_hazard {

// Only a distance strictly below this counts.
inline constexpr float kClearingRadius = 60.0f;

// Boost collider first: the hazard is smashed (sound, collider off, shatter effect, hidden);
// else the car's body: the car is wrecked.
void OnContact(engine::Component& hazard, engine::Collider& other, engine::Ref<engine::Collider>& col,
               const engine::PrefabRef& shatterEffect, const engine::ObjectRef& car);

// The revive's clearing: the hazard goes when closer than the clearing radius to the car.
void ClearIfCloseToCar(engine::Component& hazard, const engine::ObjectRef& car);

}  // namespace bm::road_hazard
