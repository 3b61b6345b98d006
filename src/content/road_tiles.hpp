#pragma once
// The level generator's four tile lists. Entry i of every list is variant i of its role, and all
// roles of one variant share a landscape, so the road's look changes only where the generator
// changes variant (right after a blocker tile). Every tile is 10 units long: it stands at (0, 0, Z)
// and covers z = 0..10 from there. Built on first use and shared; main thread only.
#include <vector>

#include "platform/engine/prefab.hpp"

namespace bm::content {

// Start tiles: start line, scenery only.
const std::vector<engine::PrefabRef>& StartTiles();
// Middle tiles: props on the lanes, scenery beside the road.
const std::vector<engine::PrefabRef>& PropTiles();
// Middle tiles with a roadblock across the road.
const std::vector<engine::PrefabRef>& BlockerTiles();
// End tiles: finish band, scenery only.
const std::vector<engine::PrefabRef>& EndTiles();

}  // namespace bm::content
