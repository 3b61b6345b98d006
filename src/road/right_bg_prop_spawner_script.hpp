#pragma once
// Roadside scenery right of the road: the point first moves by a random x from -1 to +8, and
// the piece is turned by 180 degrees to face the road.
// Works once, at its creation, then switches its own object off.
#include "platform/engine/component.hpp"
#include "platform/engine/prefab.hpp"
#include "platform/engine/shared_list.hpp"

namespace bm {

class RightBGPropSpawnerScript : public engine::Component {
  BM_COMPONENT(RightBGPropSpawnerScript)
 public:
  engine::SharedList<engine::PrefabRef> backgroundProps;

  // At creation, inside the tile's creation.
  void Awake() override;
};

}  // namespace bm
