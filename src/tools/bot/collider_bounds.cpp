#include "tools/bot/collider_bounds.hpp"

#include <cstring>

namespace bm::app {
namespace {

std::array<float, 6> BoxOf(const engine::Collider& c) {
  return {c.center.x, c.center.y, c.center.z, c.size.x, c.size.y, c.size.z};
}

// Whether the stamps of the object and its parents are these (a parent changed or another
// one is taken changes the stamp of the object below it).
bool SameStamps(const engine::GameObject& o, const std::vector<uint64_t>& stamps) {
  size_t i = 0;
  for (const engine::GameObject* p = &o; p; p = p->parent(), ++i) {
    if (i == stamps.size() || stamps[i] != p->changeStamp()) return false;
  }
  return i == stamps.size();
}

}  // namespace

const engine::Collider* ColliderBounds::Of(const engine::GameObject& o, engine::Aabb& bounds) {
  const engine::ObjectId id = o.id();
  if (id.index >= slots_.size()) slots_.resize(static_cast<size_t>(id.index) + 1);
  Slot& s = slots_[id.index];
  if (s.generation != id.generation || !s.collider) {
    // Another object in this slot, or one without a collider so far. Components are only ever
    // added, so the first collider found stays the first.
    s.generation = id.generation;
    s.collider = o.GetComponent<engine::Collider>();
    s.known = false;
  }
  const engine::Collider* col = s.collider;
  if (!col) return nullptr;
  if (col->shape != engine::ColliderShape::Box) {
    bounds = col->WorldBounds();
    return col;
  }
  // The box's fields are public: compared by their bits, as the stamps do not follow them.
  const std::array<float, 6> box = BoxOf(*col);
  if (!s.known || std::memcmp(box.data(), s.box.data(), sizeof box) != 0 || !SameStamps(o, s.stamps)) {
    s.box = box;
    s.stamps.clear();
    for (const engine::GameObject* p = &o; p; p = p->parent()) s.stamps.push_back(p->changeStamp());
    s.bounds = col->WorldBounds();
    s.known = true;
  }
  bounds = s.bounds;
  return col;
}

}  // namespace bm::app
