#pragma once
// What the road pass laid, by tile: every tile and what its spawner points and props created
// (props, obstacles, blockers, scenery, rarity markers), with the tile it belongs to and the
// set and variant the road's draws gave it. Objects register while their tile is being created,
// so each tile's objects sit together in creation order, and "what lies between two Z" reads a
// few tiles instead of the whole road. The index holds ids, never pointers: an object removed
// since reads as gone.
#include <cstdint>
#include <vector>

#include "platform/engine/object_ref.hpp"

namespace bm::engine {
class GameObject;
class Scene;
}  // namespace bm::engine

namespace bm {

enum class RoadKind : uint8_t { Tile, Prop, Obstacle, Blocker, Scenery, Marker };
const char* ToString(RoadKind kind);

class RoadIndex {
 public:
  static constexpr int16_t kNone = -1;  // no set or variant by the rules

  struct Entry {
    engine::ObjectId id;
    int32_t tile;
    RoadKind kind;
    int8_t set;       // prop set 1..6, or kNone
    int16_t variant;  // tile variant, template drawn, or a prop's kind; kNone when none
  };

  // Empties the index; the tiles from now on start at firstTileZ and follow each other, each
  // tileLength long.
  void Reset(float firstTileZ, float tileLength);
  // Where the next tile must start.
  float nextTileZ() const { return firstTileZ_ + tileLength_ * static_cast<float>(tileStarts_.size()); }
  // A new tile begins, before its creation: what is added from now on belongs to it. The tile's
  // own entry gets its object once created.
  void BeginTile(int set, int variant);
  void SetTileObject(const engine::GameObject& tile);
  // Something the current tile's creation made; ignored before the first tile.
  void Add(const engine::GameObject& object, RoadKind kind, int set = kNone, int variant = kNone);

  size_t tileCount() const { return tileStarts_.size(); }
  const std::vector<Entry>& entries() const { return entries_; }

  // Calls f(entry) for every entry of the tiles that anything lying between z0 and z1 can
  // belong to, in creation order; the caller checks the object's own position or bounds.
  template <class F>
  void ForEachNear(float z0, float z1, F&& f) const {
    size_t begin = 0, end = 0;
    Span(z0, z1, begin, end);
    for (size_t i = begin; i < end; ++i) f(entries_[i]);
  }

 private:
  void Span(float z0, float z1, size_t& begin, size_t& end) const;
  void Reach(const engine::GameObject& object);

  float firstTileZ_ = 0.0f;
  float tileLength_ = 1.0f;
  float overhang_ = 0.0f;  // how far any registered collider reaches past its own tile
  std::vector<Entry> entries_;
  std::vector<uint32_t> tileStarts_;  // first entry of each tile
};

}  // namespace bm
