/*
 * Lays the road as one row of tiles along z: starting tiles, middle tiles whose number follows the
 * player's distance level, then ending tiles. Start draws the first variant and blocker gap and
 * fetches the level before GenerateLevel runs. tileOffsetZ moves on by one tile length after each
 * Place. While tiles are being created, building_ points at this generator, so spawners inside
 * them can record their pieces in the road index.
 */
#include "road/level_generator.hpp"
#include "platform/engine/math.hpp"

#include <stdexcept>
#include <string>

#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/scene.hpp"
#include "progression/upgrade_system.hpp"

namespace bm {
namespace {

void CheckList(const std::vector<engine::PrefabRef>& list, const char* name, size_t needed) {
  if (list.size() < needed) {
    throw std::logic_error(std::string("LevelGenerator.") + name + " holds " + std::to_string(list.size()) +
                           " tiles; every tile list needs at least " + std::to_string(needed));
  }
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i])
      throw std::logic_error(std::string("LevelGenerator.") + name + " entry " + std::to_string(i) + " is empty");
  }
}

}  // namespace

LevelGenerator::LevelGenerator() {
  RegisterOperation("GenerateLevel", [this](const engine::OperationArgs&) { GenerateLevel(); });
  RegisterOperation("NewBlockerRndCount", [this](const engine::OperationArgs&) { NewBlockerRndCount(); });
  RegisterOperation("ShuffleTileType", [this](const engine::OperationArgs&) { ShuffleTileType(); });
}

void LevelGenerator::CheckTemplates() const {
  if (propTiles.empty()) throw std::logic_error("LevelGenerator.propTiles is empty");
  // One variant index picks from every list, so none may be shorter than propTiles.
  const size_t needed = propTiles.size();
  CheckList(propTiles, "propTiles", needed);
  CheckList(startingTiles, "startingTiles", needed);
  CheckList(endingTiles, "endingTiles", needed);
  CheckList(blockerTiles, "blockerTiles", needed);
}

void LevelGenerator::Start() {
  blockerRndCount = engine::Random::Shared().Range(kMinBlockerGap, kMaxBlockerGapExclusive);
  tileOffsetZ = kFirstTileZ;
  ShuffleTileType();
  instantiatedPropSet = 1;
  tileCounterForBlockSpawm = 0;
  fetchedDistanceLevel = engine::RequireTagged<UpgradeSystem>(scene(), "GM").SendDistanceLevel();
  GenerateLevel();
}

void LevelGenerator::GenerateLevel() {
  CheckTemplates();
  // A pass that does not continue the road already indexed starts the index anew.
  if (road_.tileCount() == 0 || road_.nextTileZ() != static_cast<float>(tileOffsetZ)) {
    road_.Reset(static_cast<float>(tileOffsetZ), static_cast<float>(kTileLength));
  }
  // Restores the previous generator when the pass ends, by an exception too, so objects created
  // later are not recorded in this road.
  struct Pass {
    explicit Pass(LevelGenerator* g) : previous(building_) { building_ = g; }
    ~Pass() { building_ = previous; }
    LevelGenerator* previous;
  } pass(this);
  for (int i = 0; i < kStartTiles; ++i) {
    Place(startingTiles, RoadIndex::kNone);
    tileOffsetZ += kTileLength;
  }
  int64_t c = static_cast<int64_t>(fetchedDistanceLevel) + kLevelExtra;
  const int64_t maxCount = static_cast<int64_t>(kMaxMiddleTiles) * kCountPerTile;
  if (c > maxCount) {
    log::Warn("LevelGenerator: distance level {} exceeds the longest road; laying {} middle tiles",
              fetchedDistanceLevel, kMaxMiddleTiles);
    c = maxCount;
  }
  // The count falls towards zero along the road, and a remainder smaller than one tile's share
  // still gets a tile.
  while (c > 0) {
    tileCounterForBlockSpawm += 1;
    // Set before the tile is created: its props read it while they are being created.
    instantiatedPropSet = PropSetForCount(c);
    // blockerRndCount is the number of the next blocker tile, not a gap. Gaps of 7 and then 5 put
    // blockers on middle tiles 7 and 12, which is why NewBlockerRndCount adds to it.
    if (tileCounterForBlockSpawm == blockerRndCount) {
      Place(blockerTiles, instantiatedPropSet);
      ++blockerTilesPlaced_;
      // After the blocker tile is placed, so the new variant begins with the tile behind it.
      ShuffleTileType();
      NewBlockerRndCount();
    } else {
      Place(propTiles, instantiatedPropSet);
    }
    ++middleTilesPlaced_;
    tileOffsetZ += kTileLength;
    c -= kCountPerTile;
  }
  for (int i = 0; i < kEndTiles; ++i) {
    Place(endingTiles, RoadIndex::kNone);
    tileOffsetZ += kTileLength;
  }
  generated_ = true;
  // The car and its controls appear only once the whole road lies there.
  car->SetActive(true);
  carControlCanvas->SetActive(true);
}

void LevelGenerator::Place(const std::vector<engine::PrefabRef>& list, int set) {
  if (tileTypeSelector < 0 || static_cast<size_t>(tileTypeSelector) >= list.size() ||
      !list[static_cast<size_t>(tileTypeSelector)]) {
    throw std::logic_error("LevelGenerator: no tile variant " + std::to_string(tileTypeSelector));
  }
  // Opened before the tile is created, because its spawners add their pieces during Instantiate;
  // the tile object can only be attached afterwards.
  road_.BeginTile(set, tileTypeSelector);
  const engine::GameObject& tile = scene().Instantiate(*list[static_cast<size_t>(tileTypeSelector)],
                                                       tilePos(tileOffsetZ), engine::kIdentityRotation);
  road_.SetTileObject(tile);
  ++tilesPlaced_;
}

void LevelGenerator::NewBlockerRndCount() {
  blockerRndCount += engine::Random::Shared().Range(kMinBlockerGap, kMaxBlockerGapExclusive);
}

void LevelGenerator::ShuffleTileType() {
  tileTypeSelector = engine::Random::Shared().Range(0, static_cast<int32_t>(propTiles.size()));
}

glm::vec3 LevelGenerator::tilePos(int offsetZ) { return glm::vec3(0.0f, 0.0f, static_cast<float>(offsetZ)); }

int32_t LevelGenerator::SendOffsetZ() const { return tileOffsetZ - kEndBehindOffset; }

int32_t LevelGenerator::SendInstantiatedSet() const { return instantiatedPropSet; }

// The count shrinks as the road goes on, so set numbers fall: a start at 1000 gives set 4, then 3
// from 850 down, and 1 for the last 350.
int32_t LevelGenerator::PropSetForCount(int64_t c) {
  if (c <= 350) return 1;
  if (c <= 550) return 2;
  if (c <= 850) return 3;
  if (c <= 1350) return 4;
  if (c <= 1950) return 5;
  return 6;
}

int32_t LevelGenerator::KindForDraw(std::span<const int32_t> weights, int32_t r) {
  // Running sums over a copy; the weight list itself never changes.
  int64_t sum = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    sum += weights[i];
    // With weights 50, 30, 20 a draw of 60 passes the first sum, 50, and stops at 80, giving kind
    // 1. A zero weight is never chosen, and a draw above the total falls back to kind 0.
    if (sum >= r) return static_cast<int32_t>(i);
  }
  return 0;
}

int32_t LevelGenerator::SendInstantiatedIndex(int currentSetNum) {
  const std::vector<int32_t>* sets[] = {&set1, &set2, &set3, &set4, &set5, &set6};
  // A number outside 1 to 6 keeps the weights of the previous call.
  if (currentSetNum >= 1 && currentSetNum <= 6) currentSet = *sets[currentSetNum - 1];
  const int32_t r = engine::Random::Shared().Range(1, 101);
  return KindForDraw(currentSet, r);
}

}  // namespace bm
