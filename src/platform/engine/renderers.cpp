#include "platform/engine/renderers.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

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

void Camera::Shake(float seconds, float amplitude) {
  shakeStart_ = scene().time().time;
  shakeSeconds_ = seconds;
  shakeAmplitude_ = amplitude;
}

void Camera::Flash(const glm::vec4& color, float seconds) {
  flashStart_ = scene().time().time;
  flashSeconds_ = seconds;
  flashColor_ = color;
}

glm::vec3 Camera::ShakeOffset(double now) const {
  const double age = now - shakeStart_;
  if (shakeStart_ < 0.0 || shakeSeconds_ <= 0.0f || age < 0.0 || age >= shakeSeconds_) return glm::vec3(0.0f);
  const auto t = static_cast<float>(age);
  const float fade = 1.0f - t / shakeSeconds_;
  const float a = shakeAmplitude_ * fade * fade;
  // Incommensurate frequencies: an irregular rattle rather than a wobble.
  return a * glm::vec3(std::sin(t * 71.0f), std::sin(t * 53.0f + 1.3f) * 0.7f, std::sin(t * 37.0f + 2.1f) * 0.3f);
}

glm::vec4 Camera::FlashColor(double now) const {
  const double age = now - flashStart_;
  if (flashStart_ < 0.0 || flashSeconds_ <= 0.0f || age < 0.0 || age >= flashSeconds_) return glm::vec4(0.0f);
  const float fade = 1.0f - static_cast<float>(age) / flashSeconds_;
  return {glm::vec3(flashColor_), flashColor_.a * fade * fade};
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
