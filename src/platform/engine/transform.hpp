#pragma once
// Position, rotation and scale of a scene object relative to its parent (world when it has none).
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace bm::engine {

class GameObject;

enum class Space { Self, World };

class Transform {
 public:
  explicit Transform(GameObject& owner);

  // World-space accessors (derived through the parent chain).
  glm::vec3 position() const;
  void SetPosition(const glm::vec3& world);
  glm::quat rotation() const;
  void SetRotation(const glm::quat& world);
  glm::vec3 eulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);

  const glm::vec3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const glm::vec3& p);
  const glm::quat& localRotation() const { return localRotation_; }
  void SetLocalRotation(const glm::quat& q);
  const glm::vec3& localScale() const { return localScale_; }
  void SetLocalScale(const glm::vec3& s);

  // Moves by delta, along the object's own axes (Self) or the world's.
  void Translate(const glm::vec3& delta, Space space = Space::Self);
  // Turns by degrees about axis, given in the object's own frame (Self) or the world's.
  void Rotate(const glm::vec3& axis, float degrees, Space space = Space::Self);

  glm::vec3 forward() const;
  glm::vec3 right() const;
  glm::vec3 up() const;

  glm::mat4 localToWorld() const;
  glm::vec3 lossyScale() const;

  // Where the front end draws the object this frame: between its states after the last two
  // physics steps, by the scene's drawAlpha(). Moves made outside a step are drawn at once.
  glm::mat4 drawnLocalToWorld() const;
  glm::vec3 drawnPosition() const;
  // Forgets the previous step's state, so the object is drawn where it is now (a teleport).
  void Snap();

  // The state an object had when the physics step that moved it began. Only what moves inside
  // steps has one (the car, the camera, pulsing markers); the scene keeps them in one table, so a
  // road of still objects carries none.
  struct Motion {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    int64_t step = -1;  // the physics step that began from this state
  };
  static constexpr uint32_t kNoMotion = 0xFFFFFFFFu;

 private:
  friend class GameObject;

  // Called before every change: keeps the state the object had when the running step began.
  void KeepPrevious();
  // Gives the motion record back to the scene (the object goes, or has no motion to draw).
  void DropMotion();
  glm::mat4 DrawnLocal() const;
  void Changed();

  GameObject& owner_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  uint32_t motion_ = kNoMotion;  // its record in the scene's motion table, if any
  int64_t bornStep_;             // the step that created the object (-1: made outside a step)
};

}  // namespace bm::engine
