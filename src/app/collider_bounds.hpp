#pragma once
// The world bounds of the objects the bot looks at, frame after frame: an object's first
// collider and, for a box, its bounds as last worked out together with the bits they were
// worked out from (the box's size and centre, the local transforms up the hierarchy). A box
// whose bits are the same has the same bounds, so it is not worked out again.
#include <cstdint>
#include <vector>

#include "platform/engine/collider.hpp"
#include "platform/engine/game_object.hpp"

namespace bm::app {

class ColliderBounds {
 public:
  // The object's first collider, with its world bounds now in bounds; nullptr when it has none.
  const engine::Collider* Of(const engine::GameObject& object, engine::Aabb& bounds);
  // Forgets everything (a new scene, or one rebuilt).
  void Clear() { slots_.clear(); }

 private:
  struct Slot {
    uint32_t generation = 0;
    const engine::Collider* collider = nullptr;
    std::vector<float> from;
    engine::Aabb bounds;
  };
  std::vector<Slot> slots_;  // by the object's slot
  std::vector<float> from_;
};

}  // namespace bm::app
