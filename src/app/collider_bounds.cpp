/*
 * Looks up an object's first collider and its world bounds, keeping one cache slot per object
 * index. The object's generation tells a reused index from the object cached before. Only boxes
 * are cached; other shapes are computed on each call.
 */
#include "app/collider_bounds.hpp"

#include <cstring>

namespace bm::app {
namespace {

template <class T>
void AppendBits(std::vector<float>& out, const T& v) {
  const auto* f = reinterpret_cast<const float*>(&v);
  out.insert(out.end(), f, f + sizeof(T) / sizeof(float));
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
    // A box's key is never empty, so clearing it forces the next comparison to fail and the bounds
    // to be computed anew.
    s.from.clear();
  }
  const engine::Collider* col = s.collider;
  if (!col) return nullptr;
  if (col->shape != engine::ColliderShape::Box) {
    bounds = col->WorldBounds();
    return col;
  }
  from_.clear();
  AppendBits(from_, col->center);
  AppendBits(from_, col->size);
  for (const engine::GameObject* p = &o; p; p = p->parent()) {
    const engine::Transform& t = p->transform();
    AppendBits(from_, t.localPosition());
    AppendBits(from_, t.localRotation());
    AppendBits(from_, t.localScale());
  }
  // The length differs when the parent chain grew or shrank. Comparing bits means 0.0 and -0.0
  // count as different, which costs just one extra computation.
  if (from_.size() != s.from.size() || std::memcmp(from_.data(), s.from.data(), from_.size() * sizeof(float)) != 0) {
    // Swapping hands the old buffer back to from_, so its memory is reused by later calls.
    s.from.swap(from_);
    s.bounds = col->WorldBounds();
  }
  bounds = s.bounds;
  return col;
}

}  // namespace bm::app
