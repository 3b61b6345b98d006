/*
 * Builds trigger shapes, works out their world-space bounds and takes dying colliders and bodies
 * out of the physics world. Attaching hands a new collider to that world, so both factories set
 * its shape beforehand. The bounds are computed from the object's current transform on each call,
 * not cached here.
 */
#include "platform/engine/collider.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm::engine {

Collider& Collider::AddBox(GameObject& object, const glm::vec3& size, const glm::vec3& center) {
  // Shape first, then attach: registration reads the bounds.
  auto owned = std::make_unique<Collider>();
  owned->shape = ColliderShape::Box;
  owned->size = size;
  owned->center = center;
  // Taken before the move empties the pointer; the object owns the collider afterwards.
  Collider& ref = *owned;
  object.AttachComponent(std::move(owned), detail::HooksOf<Collider>());
  return ref;
}

Collider& Collider::AddSphere(GameObject& object, float r, const glm::vec3& c) {
  auto owned = std::make_unique<Collider>();
  owned->shape = ColliderShape::Sphere;
  owned->radius = r;
  owned->center = c;
  Collider& ref = *owned;
  object.AttachComponent(std::move(owned), detail::HooksOf<Collider>());
  return ref;
}

Collider::~Collider() {
  // Without an owner there is no scene to reach, so attachment is checked first.
  if (registered_ && attached()) gameObject().scene().physics().Remove(*this);
}

glm::vec3 Collider::WorldCenter() const {
  return glm::vec3(gameObject().transform().localToWorld() * glm::vec4(center, 1.0f));
}

float Collider::WorldRadius() const {
  const glm::vec3 s = glm::abs(gameObject().transform().lossyScale());
  // A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.5 at scale (1,
  // -3, 2) gives 1.5.
  return radius * std::max({s.x, s.y, s.z});
}

Aabb Collider::WorldBounds() const {
  if (shape == ColliderShape::Sphere) {
    const glm::vec3 c = WorldCenter();
    const float r = WorldRadius();
    return {c - glm::vec3(r), c + glm::vec3(r)};
  }
  const glm::mat4 m = gameObject().transform().localToWorld();
  const glm::vec3 h = size * 0.5f;
  const glm::vec3 c = glm::vec3(m * glm::vec4(center, 1.0f));
  // Extent of a transformed box: sum of the absolute axis contributions.
  glm::vec3 e(0.0f);
  // Each column is a local axis in world space, scale included. A cube of side 2 turned 45 degrees
  // about y gets 0.707 + 0.707 = 1.414 as its x half extent.
  for (int axis = 0; axis < 3; ++axis) e += glm::abs(glm::vec3(m[axis])) * h[axis];
  return {c - e, c + e};
}

// The world keeps a list of bodies with pending moves; a destroyed body leaves it.
Rigidbody::~Rigidbody() {
  if (attached()) gameObject().scene().physics().RemoveBody(*this);
}

glm::vec3 Rigidbody::position() const { return gameObject().transform().position(); }

}  // namespace bm::engine
