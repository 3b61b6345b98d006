#pragma once
// What stands on and beside the road: the templates of props, obstacles, blockers, roadside
// scenery, effects and the points label, and the spawner points that tile templates carry.
// Built on first use and shared for the rest of the process; main thread only.
//
// Tile frame: a tile object stands at (0, 0, Z) and covers z = 0..10 from there; the road spans
// x = 0..10 (lanes 1..9). Props pick their own lane; blockers stand where their spawner is.
#include <glm/glm.hpp>

#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/engine/prefab.hpp"

namespace bm::content {

// ---- Templates

// Collectible props in several shapes (PropEngine, trigger collider). A prop's look follows the
// kind it draws at creation, from a dull crate (kind 0) to a shining purple gem (kind 5).
const std::vector<engine::PrefabRef>& PropTemplates();
// What a prop of kind 6 turns into: tag "Obstacle", ObstacleEngine.
engine::PrefabRef ObstacleTemplate();
// Roadblocks: tag "Blocker", BlockerEngine. Entry 0 closes the whole road when placed at x = 5
// (boost through it); the others leave the edge lanes free (steer around or boost).
const std::vector<engine::PrefabRef>& BlockerTemplates();
// Roadside scenery, built for the left side of the road.
const std::vector<engine::PrefabRef>& SceneryTemplates();

// Shards where a prop, obstacle or blocker is smashed.
engine::PrefabRef ShatterEffectTemplate();
// Shards and smoke where the car is wrecked (CarController.carShatterEffect).
engine::PrefabRef CarShatterEffectTemplate();
// The golden burst when a prop with a rarity marker is smashed.
engine::PrefabRef StarExplosionTemplate();
// The two rarity markers for the "VFX" object's RarityEffectsSpawner: entry 0 for kind 4,
// entry 1 for kind 5. They start switched off; the effects spawner switches them on.
const std::vector<engine::PrefabRef>& RarityMarkerTemplates();
// The floating points label (CarController.onEarnedDisplayObject): TextMesh + OnEarnedAnimScript.
engine::PrefabRef PointsLabelTemplate();

// ---- Spawner points, for a tile template's build: each adds a child of `tile` at a position
// local to it, filled with the matching template list above.
engine::GameObject& AddPropSpawner(engine::GameObject& tile, const glm::vec3& localPosition);
engine::GameObject& AddBlockerSpawner(engine::GameObject& tile, const glm::vec3& localPosition);
engine::GameObject& AddLeftScenerySpawner(engine::GameObject& tile, const glm::vec3& localPosition);
engine::GameObject& AddRightScenerySpawner(engine::GameObject& tile, const glm::vec3& localPosition);

// ---- Whole tile contents; `variant` is the tile variant (any int; it wraps).
// A prop tile: several prop spawners along the tile and scenery on both sides.
void AddPropTileContents(engine::GameObject& tile, int variant);
// A blocker tile: one blocker across the road at the middle of the tile, and scenery.
void AddBlockerTileContents(engine::GameObject& tile, int variant);
// Start and end tiles: scenery on both sides only.
void AddScenery(engine::GameObject& tile, int variant);

}  // namespace bm::content
