/*
 * Moves a camera a fixed share of the way towards its target plus an offset at each physics step;
 * InGameCam restarts it from the origin.
 */
#include "game/camera_follow_script.hpp"

#include <algorithm>

#include "platform/engine/game_object.hpp"
#include "platform/engine/math.hpp"

namespace bm {

CameraFollowScript::CameraFollowScript() {
  RegisterOperation("InGameCam", [this](const engine::OperationArgs&) { InGameCam(); });
}

void CameraFollowScript::InGameCam() { transform().SetPosition(glm::vec3(0.0f)); }

void CameraFollowScript::FixedUpdate() {
  const float s = engine::Clamp01(positionSmoothing);
  const glm::vec3 c = transform().position();
  const glm::vec3 goal = target->transform().position() + locationOffset;
  // At share 0.125 a gap of 8 shrinks by 1, then by 0.875.
  glm::vec3 p = c + (goal - c) * s;
  // After a restart at x 0 the first step already lands at 3.5 or more.
  p.x = std::clamp(p.x, kMinX, kMaxX);
  transform().SetPosition(p);
}

}  // namespace bm
