#include "platform/engine/renderers.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm::engine {

void ParticleRenderer::Awake() {
  startTime = scene().time().time;
  seed = gameObject().id().index * 2654435761u + 1u;
}

void TextMesh::Awake() { startTime = scene().time().time; }

glm::mat4 Camera::ViewMatrix() const {
  // Left-handed: x right, y up, z into the screen, as the world is laid out.
  const Transform& t = gameObject().transform();
  const glm::vec3 eye = t.position();
  return glm::lookAtLH(eye, eye + t.forward(), t.up());
}

glm::mat4 Camera::DrawnViewMatrix() const {
  const glm::mat4 m = gameObject().transform().drawnLocalToWorld();
  const glm::vec3 eye(m[3]);
  return glm::lookAtLH(eye, eye + glm::normalize(glm::vec3(m[2])), glm::normalize(glm::vec3(m[1])));
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
  if (orthographic) {
    const float h = orthographicSize;
    return glm::orthoLH_NO(-h * aspect, h * aspect, -h, h, nearClip, farClip);
  }
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  const float w = static_cast<float>(Screen::width);
  const float h = static_cast<float>(Screen::height);
  const Transform& t = gameObject().transform();
  const float nx = (screen.x / w) * 2.0f - 1.0f;
  const float ny = (screen.y / h) * 2.0f - 1.0f;
  if (orthographic) {
    const float aspect = w / h;
    return t.position() + t.right() * (nx * orthographicSize * aspect) + t.up() * (ny * orthographicSize) +
           t.forward() * screen.z;
  }
  // Perspective: the point lies on the ray through the pixel at distance z along the view axis,
  // so depth 0 is the camera itself.
  const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  const float aspect = w / h;
  const glm::vec3 dir = t.forward() + t.right() * (nx * tanHalf * aspect) + t.up() * (ny * tanHalf);
  return t.position() + dir * screen.z;
}

}  // namespace bm::engine
