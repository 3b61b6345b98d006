/*
 * Switches on up to two listed markers at start and hands them out by index on request.
 */
#include "vehicle/rarity_effects_spawner.hpp"

#include <algorithm>

#include "platform/engine/log.hpp"

namespace bm {

void RarityEffectsSpawner::Start() {
  // A shorter list is allowed, and empty entries are skipped.
  const size_t markers = std::min<size_t>(rarityEffect.size(), 2);
  for (size_t i = 0; i < markers; ++i) {
    if (rarityEffect[i]) rarityEffect[i]->active = true;
  }
}

engine::PrefabRef RarityEffectsSpawner::sendEffect(int myEffectIndex) const {
  // Other indices return quietly; an index missing from the list is logged.
  if (myEffectIndex != 0 && myEffectIndex != 1) return nullptr;
  const auto i = static_cast<size_t>(myEffectIndex);
  if (i >= rarityEffect.size()) {
    log::Error("RarityEffectsSpawner: no rarity marker {}", myEffectIndex);
    return nullptr;
  }
  return rarityEffect[i];
}

}  // namespace bm
