#pragma once
// Lays out the whole road of a run in one pass when the "Level" object is first enabled: 5 start
// tiles, a middle stretch whose length follows the saved distance level (prop tiles with a blocker
// tile every 10 to 15), and 15 end tiles, each 10 units along +Z; then shows the car and its
// controls. It also serves the weighted kind draw of every prop and the Z where the run ends.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"
#include "platform/engine/prefab.hpp"
#include "road/road_index.hpp"

namespace bm {

class LevelGenerator : public engine::Component {
  BM_COMPONENT(LevelGenerator)
 public:
  static constexpr int32_t kTileLength = 10;
  static constexpr int32_t kStartTiles = 5;
  static constexpr int32_t kEndTiles = 15;
  static constexpr int32_t kFirstTileZ = -10;
  static constexpr int32_t kEndBehindOffset = 140;  // the run ends at the second end tile
  static constexpr int32_t kLevelExtra = 150;       // the countdown starts at distance level + 150
  static constexpr int32_t kCountPerTile = 5;
  static constexpr int32_t kMinBlockerGap = 10;
  static constexpr int32_t kMaxBlockerGapExclusive = 16;
  // Beyond any level a player can buy; keeps a corrupt record from exhausting memory or the Z range.
  static constexpr int32_t kMaxMiddleTiles = 100000;
  static constexpr int kKinds = 7;
  using Weights = std::array<int32_t, kKinds>;

  std::vector<engine::PrefabRef> startingTiles;
  std::vector<engine::PrefabRef> endingTiles;
  std::vector<engine::PrefabRef> propTiles;
  std::vector<engine::PrefabRef> blockerTiles;
  int32_t tileTypeSelector = 0;
  engine::ObjectRef car;
  engine::ObjectRef carControlCanvas;
  int32_t blockerRndCount = 0;
  int32_t tileCounterForBlockSpawm = 0;  // spelt so on purpose: the field's given name
  int32_t fetchedDistanceLevel = 0;
  int32_t tileOffsetZ = 0;
  std::vector<int32_t> currentSet;
  const std::vector<int32_t> set1{25, 25, 20, 12, 6, 2, 10};
  const std::vector<int32_t> set2{25, 25, 17, 10, 6, 2, 15};
  const std::vector<int32_t> set3{25, 25, 17, 10, 6, 2, 15};
  const std::vector<int32_t> set4{23, 23, 16, 10, 6, 2, 20};
  const std::vector<int32_t> set5{21, 21, 16, 10, 5, 2, 25};
  const std::vector<int32_t> set6{41, 16, 10, 5, 2, 1, 25};
  int32_t instantiatedPropSet = 1;

  LevelGenerator();

  // When "Level" is first enabled: the counters, then the whole road.
  void Start() override;

  void GenerateLevel();
  void NewBlockerRndCount();
  void ShuffleTileType();
  static glm::vec3 tilePos(int offsetZ);
  int32_t SendOffsetZ() const;
  int32_t SendInstantiatedSet() const;
  int32_t SendInstantiatedIndex(int currentSetNum);

  // The prop set of a middle tile whose countdown value is c.
  static int32_t PropSetForCount(int64_t c);
  // The kind of a draw r (1..100) from a weight list: the first index whose running sum reaches r;
  // 0 when none does.
  static int32_t KindForDraw(std::span<const int32_t> weights, int32_t r);
  // Throws std::logic_error when the tile lists cannot serve every variant index.
  void CheckTemplates() const;

  // What the pass placed, for tools and the state dump.
  int32_t tilesPlaced() const { return tilesPlaced_; }
  int32_t middleTilesPlaced() const { return middleTilesPlaced_; }
  int32_t blockerTilesPlaced() const { return blockerTilesPlaced_; }
  bool generated() const { return generated_; }
  // Every tile and what it holds, by tile (see road_index.hpp).
  const RoadIndex& road() const { return road_; }
  RoadIndex& road() { return road_; }
  // The generator whose pass is running now, for the spawner points and props to register what
  // they create; null outside a pass. Main thread only.
  static LevelGenerator* Building() { return building_; }

 private:
  void Place(const std::vector<engine::PrefabRef>& list, int set);

  int32_t tilesPlaced_ = 0;
  int32_t middleTilesPlaced_ = 0;
  int32_t blockerTilesPlaced_ = 0;
  bool generated_ = false;
  RoadIndex road_;
  static inline LevelGenerator* building_ = nullptr;
};

}  // namespace bm
