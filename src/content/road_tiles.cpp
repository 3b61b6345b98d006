/*
 * Makes the four lists of tile templates, one per role. A template pairs the road mesh of its role
 * and variant with the spawner points from road_templates.cpp, which are added when a tile is
 * created. Each list is built the first time it is asked for and stays in a function-local static,
 * so the returned references remain valid.
 */
#include "content/road_tiles.hpp"

#include <string>

#include "content/road_models.hpp"
#include "content/road_templates.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/renderers.hpp"

namespace bm::content {
namespace {

const char* RoleName(TileRole role) {
  switch (role) {
    case TileRole::Start: return "StartTile";
    case TileRole::Prop: return "PropTile";
    case TileRole::Blocker: return "BlockerTile";
    case TileRole::End: return "EndTile";
  }
  // Reached only by a value outside the enum.
  return "Tile";
}

engine::PrefabRef MakeTile(TileRole role, int variant) {
  const std::string name = RoleName(role) + std::to_string(variant);
  return engine::MakePrefab(name, "", [role, variant](engine::GameObject& tile) {
    tile.AddComponent<engine::MeshRenderer>().mesh = RoadTileModel(role, variant);
    // Spawner points fill the tile while it is being created.
    switch (role) {
      case TileRole::Prop: AddPropTileContents(tile, variant); break;
      case TileRole::Blocker: AddBlockerTileContents(tile, variant); break;
      case TileRole::Start:
      case TileRole::End: AddScenery(tile, variant); break;
    }
  });
}

// Pushed in rising order, so that index v is variant v in all four lists and their landscapes
// match.
std::vector<engine::PrefabRef> MakeTiles(TileRole role) {
  std::vector<engine::PrefabRef> tiles;
  for (int v = 0; v < kTileVariants; ++v) tiles.push_back(MakeTile(role, v));
  return tiles;
}

}  // namespace

// Lists are independent: asking for one does not build the others.
const std::vector<engine::PrefabRef>& StartTiles() {
  static const std::vector<engine::PrefabRef> tiles = MakeTiles(TileRole::Start);
  return tiles;
}

const std::vector<engine::PrefabRef>& PropTiles() {
  static const std::vector<engine::PrefabRef> tiles = MakeTiles(TileRole::Prop);
  return tiles;
}

const std::vector<engine::PrefabRef>& BlockerTiles() {
  static const std::vector<engine::PrefabRef> tiles = MakeTiles(TileRole::Blocker);
  return tiles;
}

const std::vector<engine::PrefabRef>& EndTiles() {
  static const std::vector<engine::PrefabRef> tiles = MakeTiles(TileRole::End);
  return tiles;
}

}  // namespace bm::content
