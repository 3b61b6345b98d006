#pragma once
// Whether an active blocker stands closer than a distance to a point, without walking every
// blocker of the road: the blockers sorted by Z, so only those within the distance along Z are
// measured. The sorted list is taken again whenever any object of the scene was made or changed
// since it was taken, so it always holds every object tagged "Blocker" where it stands now.
#include <cstdint>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/object_ref.hpp"

namespace bm::engine {
class GameObject;
class Scene;
}  // namespace bm::engine

namespace bm {

class BlockerLookup {
 public:
  // True when an active object tagged "Blocker" lies at a distance strictly below `radius`.
  bool Near(engine::Scene& scene, const glm::vec3& position, float radius);
  // Switches `object` off; the list stays good if it was before, since switching off neither
  // makes nor moves anything and the activity is read at each query.
  void Deactivate(engine::GameObject& object);

  // How many times the list was taken (for tests).
  uint64_t rebuilds() const { return rebuilds_; }

  // The one of this thread (scenes are main-thread only, the balance tool runs one per thread).
  static BlockerLookup& ForThisThread();

 private:
  bool Fresh(const engine::Scene& scene) const;
  void Rebuild(engine::Scene& scene);

  const engine::Scene* scene_ = nullptr;
  uint64_t stamp_ = 0;
  uint64_t rebuilds_ = 0;
  std::vector<std::pair<float, engine::ObjectId>> byZ_;
};

}  // namespace bm
