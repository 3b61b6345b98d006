#pragma once
// A tile's blocker point: one blocker exactly where the point stands.
// Works once, at its creation, then switches its own object off.
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/prefab.hpp"

namespace bm {

class BlockerSpawnerScript : public engine::Component {
  BM_COMPONENT(BlockerSpawnerScript)
 public:
  std::vector<engine::PrefabRef> blockers;

  // At creation, inside the tile's creation.
  void Awake() override;
};

}  // namespace bm
