#pragma once
// A tile's prop point: one collectible prop on a random whole lane x from 1 to 9.
// Works once, at its creation, then switches its own object off.
#include "platform/engine/component.hpp"
#include "platform/engine/prefab.hpp"
#include "platform/engine/shared_list.hpp"

namespace bm {

class PropSpawnerScript : public engine::Component {
  BM_COMPONENT(PropSpawnerScript)
 public:
  engine::SharedList<engine::PrefabRef> props;

  // At creation, inside the tile's creation.
  void Awake() override;
};

}  // namespace bm
