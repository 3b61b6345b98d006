#pragma once
// On every collectible prop: draws its kind from its tile's prop set at creation (a rarity, or
// replacement by an obstacle), and shatters and pays its points when the car's body touches it.
#include <cstdint>
#include <vector>

#include "platform/engine/collider.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/mesh.hpp"
#include "platform/engine/object_ref.hpp"
#include "platform/engine/prefab.hpp"
#include "platform/engine/shared_list.hpp"

namespace bm {

class PropEngine : public engine::Component {
  BM_COMPONENT(PropEngine)
 public:
  static constexpr int32_t kObstacleKind = 6;
  static constexpr int32_t kNoEffect = 10;

  engine::Ref<engine::Collider> col;
  engine::PrefabRef shatterEffect;
  engine::PrefabRef obstacle;
  int32_t mySet = 0;
  int32_t myIndex = 0;
  int32_t myEffectIndex = kNoEffect;  // 0 for kind 4, 1 for kind 5, 10 for none
  engine::PrefabRef myEffect;
  engine::ObjectRef instantiatedEffect;
  engine::PrefabRef starExplosionEffect;
  // Scene data: the prop's mesh for each kind 0..5, so that its look shows the rarity drawn.
  // Empty: the template's own mesh stays.
  engine::SharedList<engine::MeshPtr> kindLooks;

  // At creation, inside the tile's creation: reads the level generator's current prop set.
  void Awake() override;
  // Only the car's body counts; it pays once, with the collider switched off first.
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  void ShowKind();
};

}  // namespace bm
