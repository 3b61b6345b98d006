#pragma once
// Roadside scenery left of the road: the point first moves by a random x from -8 to +1.
// Works once, at its creation, then switches its own object off.
#include "platform/engine/component.hpp"
#include "platform/engine/prefab.hpp"
#include "platform/engine/shared_list.hpp"

namespace bm {

class LeftBGPropSpawnerScript : public engine::Component {
  BM_COMPONENT(LeftBGPropSpawnerScript)
 public:
  engine::SharedList<engine::PrefabRef> backgroundProps;

  // At creation, inside the tile's creation.
  void Awake() override;
};

}  // namespace bm
