#pragma once
// Meshes of the road and everything on and beside it, built in code once and then shared.
// Frame: x right, y up, z along the road (the car drives toward +z).
//
// Every variant argument wraps around its count, so any int picks a valid variant; call from the
// main thread (the caches are not locked).
#include "platform/engine/mesh.hpp"

namespace bm::content {

// ---- Road tiles. The tile object stands at (0, 0, Z); its mesh covers z = 0..10 from there.
// The asphalt spans x = 0..10 with its top at y = 0 (the car and the props keep to x = 1..9),
// kerbs lie just outside it, and the ground reaches far enough for the roadside scenery.
enum class TileRole { Start, Prop, Blocker, End };

inline constexpr float kTileLength = 10.0f;
inline constexpr float kRoadWidth = 10.0f;
// Variant i of every role shares one landscape (meadow, autumn, desert, snow), so the look
// changes where the level generator changes variant.
inline constexpr int kTileVariants = 4;

// Start tiles carry a start line, end tiles a chequered finish band, blocker tiles hazard
// stripes ahead of their blocker.
engine::MeshPtr RoadTileModel(TileRole role, int variant);

// ---- Props: origin at the centre of the base, standing on y = 0, about 1 unit across.
// Kinds 0..5 run from common (dull crates and barrels) to rarest (gold, then purple, both with
// shine). Other kinds show as kind 0.
inline constexpr int kPropKinds = 6;
inline constexpr int kPropVariants = 3;
engine::MeshPtr PropModel(int kind, int variant);

// ---- Obstacles (cones, barrier, rock, hazard drums): origin at the base centre, within one
// lane step either side.
inline constexpr int kObstacleVariants = 4;
engine::MeshPtr ObstacleModel(int variant);

// ---- Blockers: breakable roadblocks to boost through. Origin at the centre of the base. Variant 0
// spans x = -5..5, the whole road when placed at x = 5; the others span x = -3..3 and leave the
// edge lanes free. Their face toward -z (the oncoming car) carries boost bolts.
inline constexpr int kBlockerVariants = 3;
engine::MeshPtr BlockerModel(int variant);

// ---- Roadside scenery: origin at the base centre. Built for the left side of the road (fronts,
// doors and lamp arms toward +x); the right-hand spawner turns them by 180 degrees.
inline constexpr int kSceneryVariants = 8;
engine::MeshPtr SceneryModel(int variant);

// ---- Effects
// One small wedge-like shard of a shatter; variants differ in shape and colour.
inline constexpr int kShardVariants = 6;
engine::MeshPtr ShardModel(int variant);
// A golden burst with rays for the explosion of a rare prop, centred on the origin, facing -z.
engine::MeshPtr StarBurstModel();
// The marker that stands on the ground under a rare prop: 0 for kind 4 (gold halo), 1 for kind 5
// (purple crown halo). Other indices clamp to 0 or 1.
inline constexpr int kRarityMarkers = 2;
engine::MeshPtr RarityMarkerModel(int index);
// A gold coin facing -z, radius 0.5, for labels and the UI.
engine::MeshPtr CoinModel();

}  // namespace bm::content
