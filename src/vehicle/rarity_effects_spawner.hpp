#pragma once
// On the object tagged "VFX": holds the two rarity markers that the rarest props carry.
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/prefab.hpp"

namespace bm {

class RarityEffectsSpawner : public engine::Component {
  BM_COMPONENT(RarityEffectsSpawner)
 public:
  std::vector<engine::PrefabRef> rarityEffect;  // 0: marker of kind 4; 1: marker of kind 5

  // When first enabled: the markers are switched on, so copies made from them start on.
  void Start() override;

  // The marker for index 0 or 1; none for any other index (or a marker the list lacks).
  engine::PrefabRef sendEffect(int myEffectIndex) const;
};

}  // namespace bm
