/*
 * Works in two stages per physics step: the car is first eased toward its recorded rotation, then
 * a held pointer shifts this object and tilts the car. The anchor trails the pointer, so the shift
 * fades when the pointer stops.
 */
#include "vehicle/input_controller.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/scene.hpp"

namespace bm {

void InputController::Start() { fetchStartRot = true; }

void InputController::FixedUpdate() {
  engine::GameObject* found = scene().FindWithTag("Car");
  if (!found) return;
  car = found;
  engine::Transform& carTransform = found->transform();
  // Must precede the easing below, which needs a recorded rotation as its target.
  if (fetchStartRot) {
    fetchStartRot = false;
    originalRotatation = carTransform.rotation();
  }
  const float dt = scene().time().deltaTime;
  carTransform.SetRotation(engine::Lerp(carTransform.rotation(), originalRotatation, engine::Clamp01(3.0f * dt)));

  const engine::Input& input = scene().input();
  if (input.GetMouseButtonDown()) makeShiftPos = input.pointerX();
  if (!input.GetMouseButton()) return;
  const float pointer = input.pointerX();
  offset = pointer - makeShiftPos;
  transform().Translate(glm::vec3(offset / kPixelsPerUnit, 0.0f, 0.0f), engine::Space::Self);
  // Closes part of the gap: at dt 0.02 a gap of 100 pixels shrinks to 86.
  makeShiftPos = makeShiftPos + (pointer - makeShiftPos) * engine::Clamp01(7.0f * dt);
  const float tilt = dt * offset * 0.5f;
  if (pointer > makeShiftPos) {
    carTransform.Rotate(glm::vec3(1.0f, 0.0f, 0.0f), tilt, engine::Space::Self);
  } else if (pointer < makeShiftPos) {
    carTransform.Rotate(glm::vec3(-1.0f, 0.0f, 0.0f), tilt, engine::Space::Self);
  }
}

}  // namespace bm
