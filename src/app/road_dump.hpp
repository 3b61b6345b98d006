#pragma once
// `dump road [Z0 Z1]`: every object of the road (tiles, props, obstacles, blockers, scenery,
// rarity markers and the floating points labels) with where it lies, nearest to Z0 first.
#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

#include "platform/engine/scene.hpp"

namespace bm::app {

// The list of the road's objects whose z lies between z0 and z1 (both included), ordered by their
// distance from z0 and then by creation; without a range the whole road from its start. Each is
// {kind, name, tile, set, variant, x, y, z, yaw, active}; what the rules do not give is null.
nlohmann::json RoadObjects(engine::Scene& scene, std::optional<std::pair<float, float>> range);

}  // namespace bm::app
