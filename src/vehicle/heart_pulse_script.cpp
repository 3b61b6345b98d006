/*
 * Adds a signed step to the scale, then picks the next direction from the resulting x.
 */
#include "vehicle/heart_pulse_script.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm {

void HeartPulseScript::FixedUpdate() {
  const float d = scene().time().deltaTime / pulseDuration;
  const glm::vec3 step(increasing ? d : -d);
  const glm::vec3 scale = transform().localScale() + step;
  transform().SetLocalScale(scale);
  // Tested after the scale is set, so a pulse can pass a bound by up to one step.
  if (scale.x >= maxScale) {
    increasing = false;
  } else if (scale.x <= minScale) {
    increasing = true;
  }
}

}  // namespace bm
