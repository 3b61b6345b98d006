#pragma once
// A tile's blocker point: one blocker exactly where the point stands.
// Works once, at its creation, then switches its own object off.
#include "platform/engine/component.hpp"
#include "platform/engine/prefab.hpp"
#include "platform/engine/shared_list.hpp"

namespace bm {

class BlockerSpawnerScript : public engine::Component {
  BM_COMPONENT(BlockerSpawnerScript)
 public:
  engine::SharedList<engine::PrefabRef> blockers;

  // At creation, inside the tile's creation.
  void Awake() override;
};

}  // namespace bm
