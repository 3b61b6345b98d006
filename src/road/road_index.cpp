/*
 * Keeps the objects of a road in one flat list grouped by tile and answers Z range queries by
 * computing tile numbers instead of searching. Reset sets the grid, then each BeginTile opens a
 * group that SetTileObject and Add fill in. Both also pass the object to Reach, which grows the
 * shared overhang_ that Span widens its range by.
 */
#include "road/road_index.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/collider.hpp"
#include "platform/engine/game_object.hpp"

namespace bm {

const char* ToString(RoadKind kind) {
  switch (kind) {
    case RoadKind::Tile: return "tile";
    case RoadKind::Prop: return "prop";
    case RoadKind::Obstacle: return "obstacle";
    case RoadKind::Blocker: return "blocker";
    case RoadKind::Scenery: return "scenery";
    case RoadKind::Marker: return "marker";
  }
  return "tile";
}

void RoadIndex::Reset(float firstTileZ, float tileLength) {
  firstTileZ_ = firstTileZ;
  // Span divides by this length, so zero, a negative or a NaN becomes 1.
  tileLength_ = tileLength > 0.0f ? tileLength : 1.0f;
  overhang_ = 0.0f;
  entries_.clear();
  tileStarts_.clear();
}

void RoadIndex::BeginTile(int set, int variant) {
  tileStarts_.push_back(static_cast<uint32_t>(entries_.size()));
  // The entry goes in with an empty id, so it precedes everything the tile's creation adds;
  // SetTileObject fills the id in later.
  entries_.push_back(Entry{engine::ObjectId{}, static_cast<int32_t>(tileStarts_.size() - 1), RoadKind::Tile,
                           static_cast<int8_t>(set), static_cast<int16_t>(variant)});
}

void RoadIndex::SetTileObject(const engine::GameObject& tile) {
  if (tileStarts_.empty()) return;
  entries_[tileStarts_.back()].id = tile.id();
  Reach(tile);
}

void RoadIndex::Add(const engine::GameObject& object, RoadKind kind, int set, int variant) {
  if (tileStarts_.empty()) return;
  entries_.push_back(Entry{object.id(), static_cast<int32_t>(tileStarts_.size() - 1), kind, static_cast<int8_t>(set),
                           static_cast<int16_t>(variant)});
  Reach(object);
}

void RoadIndex::Reach(const engine::GameObject& object) {
  // How far this object (its position, and its collider's bounds) lies outside its tile, so a
  // query by Z widens by just that much.
  const float tileStart = firstTileZ_ + tileLength_ * static_cast<float>(tileStarts_.size() - 1);
  const float tileEnd = tileStart + tileLength_;
  float lo = object.transform().position().z;
  float hi = lo;
  if (const auto* col = object.GetComponent<engine::Collider>()) {
    const engine::Aabb b = col->WorldBounds();
    lo = std::min(lo, b.min.z);
    hi = std::max(hi, b.max.z);
  }
  // With a tile from 0 to 10, a collider from 8 to 13 raises the overhang to 3. It never shrinks
  // before Reset.
  overhang_ = std::max({overhang_, tileStart - lo, hi - tileEnd});
}

void RoadIndex::Span(float z0, float z1, size_t& begin, size_t& end) const {
  begin = end = 0;
  if (tileStarts_.empty()) return;
  const float lo = std::min(z0, z1) - overhang_;
  const float hi = std::max(z0, z1) + overhang_;
  if (!(lo <= hi)) return;  // a NaN bound
  // With tiles of 10 from -10 and no overhang, a query from 0 to 5 gives first 0 and last 2, so
  // tiles 0 and 1. Clamping before the casts keeps far bounds within the list.
  const double tiles = static_cast<double>(tileStarts_.size());
  // A tile holds both its edges: a bound on an edge takes in the tile that ends there as well.
  const double first = std::clamp(std::ceil((static_cast<double>(lo) - firstTileZ_) / tileLength_) - 1.0, 0.0, tiles);
  const double last = std::clamp(std::floor((static_cast<double>(hi) - firstTileZ_) / tileLength_) + 1.0, 0.0, tiles);
  if (first >= last) return;
  const auto t0 = static_cast<size_t>(first);
  const auto t1 = static_cast<size_t>(last);
  begin = tileStarts_[t0];
  // The last tile has no successor, so its group ends with the list.
  end = t1 < tileStarts_.size() ? tileStarts_[t1] : entries_.size();
}

}  // namespace bm
