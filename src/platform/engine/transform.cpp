/*
 * Keeps an object's placement relative to its parent and works out world values on request by
 * walking up the parent chain, so nothing here has to be refreshed when an ancestor moves. The
 * setters that write a local value first call KeepPrevious, then store, then call Changed; the
 * order matters because KeepPrevious copies the values about to be overwritten. World setters
 * convert into the parent's space before storing. The drawn variants blend that saved state with
 * the current one, so rendering can fall between two physics steps.
 */
#include "platform/engine/transform.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/scene.hpp"

#include <glm/gtc/matrix_transform.hpp>

namespace bm::engine {

// The owner's scene is set before its transform is made.
Transform::Transform(GameObject& owner) : owner_(owner), bornStep_(owner.scene().motionStep()) {}

glm::mat4 Transform::localToWorld() const {
  glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                    glm::scale(glm::mat4(1.0f), localScale_);
  if (const GameObject* parent = owner_.parent()) return parent->transform().localToWorld() * local;
  return local;
}

glm::vec3 Transform::position() const {
  if (const GameObject* parent = owner_.parent()) {
    return glm::vec3(parent->transform().localToWorld() * glm::vec4(localPosition_, 1.0f));
  }
  return localPosition_;
}

void Transform::SetPosition(const glm::vec3& world) {
  KeepPrevious();
  if (const GameObject* parent = owner_.parent()) {
    // With an unrotated parent at x = 10 and scale 2, world x = 14 is stored as local x = 2.
    localPosition_ = glm::vec3(glm::inverse(parent->transform().localToWorld()) * glm::vec4(world, 1.0f));
  } else {
    localPosition_ = world;
  }
  Changed();
}

glm::quat Transform::rotation() const {
  if (const GameObject* parent = owner_.parent()) return parent->transform().rotation() * localRotation_;
  return localRotation_;
}

void Transform::SetRotation(const glm::quat& world) {
  KeepPrevious();
  if (const GameObject* parent = owner_.parent()) {
    localRotation_ = glm::normalize(glm::inverse(parent->transform().rotation()) * world);
  } else {
    localRotation_ = glm::normalize(world);
  }
  Changed();
}

glm::vec3 Transform::eulerAngles() const { return EulerAngles(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(Euler(degrees)); }

void Transform::SetLocalPosition(const glm::vec3& p) {
  KeepPrevious();
  localPosition_ = p;
  Changed();
}
void Transform::SetLocalRotation(const glm::quat& q) {
  KeepPrevious();
  localRotation_ = glm::normalize(q);
  Changed();
}
void Transform::SetLocalScale(const glm::vec3& s) {
  KeepPrevious();
  localScale_ = s;
  Changed();
}

void Transform::Translate(const glm::vec3& delta, Space space) {
  if (space == Space::Self) {
    // The delta is turned by the world rotation but not scaled, so its length stays in world
    // units.
    SetPosition(position() + rotation() * delta);
  } else {
    SetPosition(position() + delta);
  }
}

void Transform::Rotate(const glm::vec3& axis, float degrees, Space space) {
  const glm::quat turn = AngleAxis(degrees, axis);
  if (space == Space::Self) {
    // Multiplying on the right turns about the object's own axes; on the left, as below, about the
    // world's.
    SetLocalRotation(localRotation_ * turn);
  } else {
    SetRotation(turn * rotation());
  }
}

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }

glm::vec3 Transform::lossyScale() const {
  glm::vec3 s = localScale_;
  // Multiplies component by component and ignores rotations between the levels.
  for (const GameObject* p = owner_.parent(); p; p = p->parent()) s *= p->transform().localScale();
  return s;
}

void Transform::Changed() {
  owner_.MarkChanged();
  owner_.OnTransformChanged();
}

void Transform::Snap() { DropMotion(); }

void Transform::DropMotion() {
  if (motion_ == kNoMotion) return;
  owner_.scene().FreeMotion(motion_);
  // The freed record can be handed to another transform, so the index must be forgotten here.
  motion_ = kNoMotion;
}

void Transform::KeepPrevious() {
  Scene& scene = owner_.scene();
  const int64_t step = scene.motionStep();
  if (step < 0 || step == bornStep_) {
    // Moved by a frame hook or a tool, or placed as it was made: no motion to draw.
    DropMotion();
    return;
  }
  if (motion_ == kNoMotion) motion_ = scene.TakeMotion();
  Motion& m = scene.motion(motion_);
  // A second move in the same step keeps the first record: going 0, 1, 3 within one step still
  // blends from 0.
  if (m.step == step) return;
  m = Motion{localPosition_, localRotation_, localScale_, step};
}

glm::mat4 Transform::DrawnLocal() const {
  const Scene& scene = owner_.scene();
  glm::vec3 p = localPosition_;
  glm::quat r = localRotation_;
  glm::vec3 s = localScale_;
  // Only a move made in the latest step is still being drawn; an older one has arrived.
  if (motion_ != kNoMotion) {
    const Motion& m = scene.motion(motion_);
    // A record made during step 41 matches once that step is finished and stepCount is 42. The
    // m.step >= 0 test matters while stepCount is 0, when the right side is -1.
    if (m.step >= 0 && m.step == scene.time().stepCount - 1) {
      const float a = scene.drawAlpha();
      // Moving from 2 to 4 with a = 0.25 draws at 2.5.
      p = glm::mix(m.position, p, a);
      r = glm::slerp(m.rotation, r, a);
      s = glm::mix(m.scale, s, a);
    }
  }
  return glm::translate(glm::mat4(1.0f), p) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.0f), s);
}

glm::mat4 Transform::drawnLocalToWorld() const {
  // Ancestors are blended too, so a child without a record of its own still follows a moving
  // parent smoothly.
  if (const GameObject* parent = owner_.parent()) return parent->transform().drawnLocalToWorld() * DrawnLocal();
  return DrawnLocal();
}

glm::vec3 Transform::drawnPosition() const { return glm::vec3(drawnLocalToWorld()[3]); }

}  // namespace bm::engine
