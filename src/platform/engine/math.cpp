/*
 * Angles pass in and out in degrees and become radians just around the trigonometric calls. Euler
 * and EulerAngles share one rotation order and must change together. Slerp hands nearly equal
 * rotations to Lerp, and both clamp t and return unit quaternions. SmoothDamp keeps its state
 * between calls in the caller's velocity.
 */
#include "platform/engine/math.hpp"

#include <algorithm>
#include <cmath>

namespace bm::engine {
namespace {

constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;

float Wrap360(float deg) {
  // fmod keeps the sign of its input: -450 gives -90, which the next line turns into 270.
  float w = std::fmod(deg, 360.0f);
  if (w < 0.0f) w += 360.0f;
  // A tiny negative such as -1e-6 rounds to exactly 360 in the addition above; this brings it back
  // to 0.
  if (w >= 360.0f) w -= 360.0f;
  return w;
}

}  // namespace

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

glm::quat AngleAxis(float degrees, const glm::vec3& axis) {
  return glm::angleAxis(degrees * kDegToRad, glm::normalize(axis));
}

glm::quat Euler(float xDeg, float yDeg, float zDeg) {
  const glm::quat qx = AngleAxis(xDeg, {1, 0, 0});
  const glm::quat qy = AngleAxis(yDeg, {0, 1, 0});
  const glm::quat qz = AngleAxis(zDeg, {0, 0, 1});
  // Applied to a vector from right to left: z first, then x, then y.
  return qy * qx * qz;
}

glm::quat Euler(const glm::vec3& deg) { return Euler(deg.x, deg.y, deg.z); }

glm::vec3 EulerAngles(const glm::quat& qIn) {
  // Inverse of Euler(): R = Ry * Rx * Rz.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
  // m[col][row]; element (row 1, col 2) = -sin(x).
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  const float x = std::asin(sx);
  float y = 0.0f;
  float z = 0.0f;
  // 0.9999 is about 89.2 degrees. Past it cos(x) nears zero, and so do both arguments of each
  // atan2, leaving y and z impossible to tell apart.
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: put the whole turn into y.
    y = std::atan2(-m[0][2], m[0][0]);
  }
  return {Wrap360(x * kRadToDeg), Wrap360(y * kRadToDeg), Wrap360(z * kRadToDeg)};
}

glm::quat Slerp(const glm::quat& from, const glm::quat& to, float t) {
  t = Clamp01(t);
  glm::quat target = to;
  float cosTheta = glm::dot(from, to);
  if (cosTheta < 0.0f) {  // take the short way round
    target = -to;
    cosTheta = -cosTheta;
  }
  // sin(theta) nears zero here, and equal rotations would divide 0 by 0 below.
  if (cosTheta > 0.9995f) return Lerp(from, target, t);
  const float theta = std::acos(cosTheta);
  const float sinTheta = std::sin(theta);
  const float a = std::sin((1.0f - t) * theta) / sinTheta;
  const float b = std::sin(t * theta) / sinTheta;
  return glm::normalize(glm::quat(a * from.w + b * target.w, a * from.x + b * target.x, a * from.y + b * target.y,
                                  a * from.z + b * target.z));
}

glm::quat Lerp(const glm::quat& from, const glm::quat& to, float t) {
  t = Clamp01(t);
  const float sign = glm::dot(from, to) < 0.0f ? -1.0f : 1.0f;
  const glm::quat q(from.w + (sign * to.w - from.w) * t, from.x + (sign * to.x - from.x) * t,
                    from.y + (sign * to.y - from.y) * t, from.z + (sign * to.z - from.z) * t);
  return glm::normalize(q);
}

glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                     float dt) {
  // The floor keeps omega finite when smoothTime is zero or negative.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  // Approximates exp(-x) closely for small steps: x = 1 gives 1 / 2.715 = 0.368.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const glm::vec3 change = current - target;
  const glm::vec3 temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  glm::vec3 output = target + (change + temp) * decay;
  // Never overshoot: if the step would carry us past the target, stop on it.
  if (glm::dot(target - current, output - target) > 0.0f) {
    output = target;
    // With output on the target this is zero, so the next call starts from rest.
    velocity = dt > 0.0f ? (output - target) / dt : glm::vec3(0.0f);
  }
  return output;
}

}  // namespace bm::engine
