#pragma once
// Position, rotation and scale of a scene object relative to its parent (world when it has none).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace bm::engine {

class GameObject;

enum class Space { Self, World };

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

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

 private:
  void Changed();

  GameObject& owner_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
};

}  // namespace bm::engine
