#pragma once
// The world bounds of the objects the bot looks at, frame after frame: an object's first
// collider and, for a box, its bounds as last worked out together with what they were worked
// out from (the box's size and centre, the change stamps of the object and its parents). A box
// whose size, centre and stamps are the same has the same bounds, so it is not worked out again.
#include <array>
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
    bool known = false;            // bounds hold what the fields below give
    std::array<float, 6> box{};    // centre and size
    std::vector<uint64_t> stamps;  // the object's, then each parent's up the hierarchy
    engine::Aabb bounds;
  };
  std::vector<Slot> slots_;  // by the object's slot
};

}  // namespace bm::app
