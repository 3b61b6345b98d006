#include "road/blocker_lookup.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm {

BlockerLookup& BlockerLookup::ForThisThread() {
  thread_local BlockerLookup lookup;
  return lookup;
}

bool BlockerLookup::Fresh(const engine::Scene& scene) const {
  // Every scene hands out stamps from a range of its own, so an equal stamp is this scene's.
  return scene_ == &scene && stamp_ == scene.lastChangeStamp();
}

void BlockerLookup::Rebuild(engine::Scene& scene) {
  byZ_.clear();
  for (const engine::GameObject* o : scene.FindGameObjectsWithTag("Blocker")) {
    const float z = o->transform().position().z;
    // A NaN coordinate makes every distance NaN: such a blocker is never near anything.
    if (!std::isnan(z)) byZ_.emplace_back(z, o->id());
  }
  std::sort(byZ_.begin(), byZ_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  scene_ = &scene;
  stamp_ = scene.lastChangeStamp();
  ++rebuilds_;
}

bool BlockerLookup::Near(engine::Scene& scene, const glm::vec3& position, float radius) {
  if (std::isnan(position.z)) return false;
  if (!Fresh(scene)) Rebuild(scene);
  // Wider along Z than the distance itself, so no rounding of the distance can reach a blocker
  // the window leaves out; the distance below decides, compared exactly as everywhere else.
  const float reach = radius + 1.0f + std::abs(radius) * 1e-3f;
  const float lo = position.z - reach;
  const float hi = position.z + reach;
  auto it = std::lower_bound(byZ_.begin(), byZ_.end(), lo, [](const auto& e, float z) { return e.first < z; });
  for (; it != byZ_.end() && it->first <= hi; ++it) {
    const engine::GameObject* o = scene.Get(it->second);
    if (!o || !o->activeInHierarchy() || o->destroyPending() || o->tag() != "Blocker") continue;
    if (glm::distance(o->transform().position(), position) < radius) return true;
  }
  return false;
}

void BlockerLookup::Deactivate(engine::GameObject& object) {
  const bool fresh = Fresh(object.scene());
  object.SetActive(false);
  if (fresh) stamp_ = object.scene().lastChangeStamp();
}

}  // namespace bm
