/*
 * Adds speed times the frame time to z: at 5 and 0.02 s, 0.1 units.
 */
#include "vehicle/car_engine.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm {

void CarEngine::Update() {
  transform().SetPosition(transform().position() + glm::vec3(0.0f, 0.0f, speed * scene().time().deltaTime));
}

}  // namespace bm
