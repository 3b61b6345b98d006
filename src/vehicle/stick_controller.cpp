/*
 * Turns the pointer into a world x each frame and moves the body by a share of the remaining
 * distance. Start must have found the body first.
 */
#include "vehicle/stick_controller.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/engine/scene.hpp"

namespace bm {

void StickController::Start() { rb = gameObject().GetComponent<engine::Rigidbody>(); }

void StickController::Update() {
  engine::GameObject* cameraObject = scene().FindWithTag("MainCamera");
  engine::Camera* camera = cameraObject ? cameraObject->GetComponent<engine::Camera>() : nullptr;
  if (!camera) throw engine::MissingReference("StickController needs the main camera");

  inputX = scene().input().pointerX();
  inputX = camera->ScreenToWorldPoint(glm::vec3(inputX, 0.0f, 0.0f)).x;
  inputX = inputX - transform().position().x;
  const glm::vec3 p = rb->position();
  // Written out rather than std::clamp, which needs -maxX <= maxX.
  float nx = p.x + inputX * speed * scene().time().deltaTime;
  if (nx < -maxX) nx = -maxX;
  // Runs last, so a negative maxX still gives a definite result: maxX itself.
  if (nx > maxX) nx = maxX;
  rb->MovePosition(glm::vec3(nx, p.y, p.z));
}

}  // namespace bm
