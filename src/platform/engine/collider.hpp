#pragma once
// Trigger colliders: a box or a sphere in the object's local frame. Contacts are reported for
// pairs in which at least one collider moves with a Rigidbody.
#include <glm/glm.hpp>

#include "platform/engine/component.hpp"

namespace bm::engine {

class Rigidbody;

struct Aabb {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  bool Overlaps(const Aabb& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
           max.z >= o.min.z;
  }
  glm::vec3 center() const { return (min + max) * 0.5f; }
  glm::vec3 half() const { return (max - min) * 0.5f; }
};

enum class ColliderShape { Box, Sphere };

class Collider : public Component {
  BM_COMPONENT(Collider)
 public:
  static Collider& AddBox(GameObject& object, const glm::vec3& size, const glm::vec3& center = glm::vec3(0.0f));
  static Collider& AddSphere(GameObject& object, float radius, const glm::vec3& center = glm::vec3(0.0f));

  Collider() = default;
  ~Collider() override;

  ColliderShape shape = ColliderShape::Box;
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};  // box
  float radius = 0.5f;   // sphere

  // World-space bounds now (rotation taken into account conservatively).
  Aabb WorldBounds() const;
  glm::vec3 WorldCenter() const;
  float WorldRadius() const;

  // The rigidbody this collider moves with (on its object or an ancestor), if any.
  Rigidbody* body() const { return body_; }

 private:
  friend class PhysicsWorld;
  friend class GameObject;
  Rigidbody* body_ = nullptr;
  uint64_t serial_ = 0;
  uint64_t stamp_ = 0;
  // A collider that moves with a body: its bounds at the end of the previous step (swept
  // movement). One that does not: its cached world bounds.
  Aabb box_{};
  // Broad-phase bookkeeping for colliders that do not move with a body.
  int cellMin_ = 0;
  int cellMax_ = -1;
  bool registered_ = false;
  bool dirty_ = false;
  bool hasPrevious_ = false;  // box_ holds the previous step's bounds
};

// Marks its object (and the colliders below it) as moving; moves are kinematic.
class Rigidbody : public Component {
  BM_COMPONENT(Rigidbody)
 public:
  Rigidbody() = default;
  ~Rigidbody() override;

  bool isKinematic = true;
  // Moves the body to p in the next physics step's move phase.
  void MovePosition(const glm::vec3& p) {
    target_ = p;
    hasTarget_ = true;
  }
  glm::vec3 position() const;

 private:
  friend class PhysicsWorld;
  glm::vec3 target_{0.0f};
  bool hasTarget_ = false;
};

}  // namespace bm::engine
