#pragma once
// On every blocker: the car's boost collider smashes it, the car's body crashes on it.
#include "platform/engine/collider.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"
#include "platform/engine/prefab.hpp"
#include "road/road_hazard.hpp"

namespace bm {

class BlockerEngine : public engine::Component {
  BM_COMPONENT(BlockerEngine)
 public:
  static constexpr float kClearingRadius = road_hazard::kClearingRadius;

  engine::Ref<engine::Collider> col;
  engine::PrefabRef shatterEffect;
  engine::ObjectRef car;

  BlockerEngine();

  // First frame: by then the whole road exists, blockers and the car included.
  void Start() override;
  // Boost collider first: smashed; else the car's body: the car is wrecked.
  void OnTriggerEnter(engine::Collider& other) override;
  // Revive: goes when closer than 60 units to the car.
  void DestroyCloseBlockersOnRevive();
};

}  // namespace bm
