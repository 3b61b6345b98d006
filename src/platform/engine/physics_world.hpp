#pragma once
// Trigger detection. Colliders that do not move sit in buckets along Z, so the cost of a step
// depends on what is near the movers, not on the length of the road. Movers are swept from where
// they were at the end of the previous step, so a fast car cannot pass through a small trigger.
#include <cstdint>
#include <vector>

#include "platform/engine/collider.hpp"

namespace bm::engine {

class PhysicsWorld {
 public:
  static constexpr float kCellSize = 5.0f;

  void Add(Collider& c);
  void Remove(Collider& c);
  // The collider's object moved; a static collider is re-bucketed before the next step.
  void MarkMoved(Collider& c);
  void AddBody(Rigidbody& b);
  void RemoveBody(Rigidbody& b);

  // Applies pending kinematic moves.
  void ApplyMoves();

  struct Contact {
    Collider* a;  // the moving collider
    Collider* b;
  };
  // Finds the pairs that began to overlap in this step, in a fixed order; fills `entered`.
  void Detect(std::vector<Contact>& entered);

  // Forgets every overlap involving c (it was disabled, deactivated or removed).
  void ForgetPairs(const Collider& c);

  size_t colliderCount() const { return statics_ + movers_.size(); }

 private:
  void Bucket(Collider& c);
  void Unbucket(Collider& c);
  bool Touching(Collider& mover, const Aabb& swept, const glm::vec3& from, const glm::vec3& to, Collider& other) const;
  std::vector<Collider*>& Cell(int index);

  int cellOffset_ = 0;  // index of cells_[0]
  std::vector<std::vector<Collider*>> cells_;
  std::vector<Collider*> movers_;
  std::vector<Collider*> dirty_;
  std::vector<Rigidbody*> bodies_;
  size_t statics_ = 0;
  uint64_t nextSerial_ = 1;
  uint64_t stampCounter_ = 0;

  struct Pair {
    Collider* a;
    Collider* b;
    bool operator==(const Pair&) const = default;
  };
  std::vector<Pair> overlapping_;
  std::vector<Pair> current_;
  std::vector<Collider*> candidates_;
};

}  // namespace bm::engine
