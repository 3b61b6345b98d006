#pragma once
// Rotation and smoothing helpers with the conventions the game relies on: x right, y up, z forward;
// a positive turn about +y swings the nose (+z) toward +x. Euler angles are degrees, applied
// z, then x, then y (yaw last).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace bm::engine {

// No rotation: glm's quaternion constructor takes w first.
inline constexpr glm::quat kIdentityRotation{1.0f, 0.0f, 0.0f, 0.0f};

glm::quat Euler(float xDeg, float yDeg, float zDeg);
glm::quat Euler(const glm::vec3& deg);
// Euler angles in degrees, each in [0, 360).
glm::vec3 EulerAngles(const glm::quat& q);
glm::quat AngleAxis(float degrees, const glm::vec3& axis);

// Spherical interpolation; t is clamped to [0, 1].
glm::quat Slerp(const glm::quat& from, const glm::quat& to, float t);
// Normalised linear interpolation; t is clamped to [0, 1].
glm::quat Lerp(const glm::quat& from, const glm::quat& to, float t);

float Clamp01(float v);

// Critically damped spring toward target (omega = 2 / smoothTime, smoothTime at least 0.0001),
// with no speed limit; never passes the target. velocity is carried between calls.
glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                     float dt);

}  // namespace bm::engine
