#include "road/obstacle_engine.hpp"

#include <string>

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"
#include "audio/music_player_script.hpp"
#include "vehicle/car_controller.hpp"

namespace bm {

ObstacleEngine::ObstacleEngine() {
  RegisterOperation("DestroyCloseObstaclesOnRevive", [this](const engine::OperationArgs&) { DestroyCloseObstaclesOnRevive(); });
}

bool ObstacleEngine::NearABlocker(engine::Scene& scene, const glm::vec3& position) {
  for (engine::GameObject* blocker : scene.FindGameObjectsWithTag("Blocker")) {
    if (glm::distance(blocker->transform().position(), position) < kClearingRadius) return true;
  }
  return false;
}

void ObstacleEngine::Start() {
  col = gameObject().GetComponent<engine::Collider>();
  if (NearABlocker(scene(), transform().position())) gameObject().SetActive(false);
  car = scene().FindWithTag("Car");
}

void ObstacleEngine::OnTriggerEnter(engine::Collider& other) {
  const std::string& tag = other.gameObject().tag();
  if (tag == "BoostCollider") {
    engine::GameObject* sounds = scene().FindWithTag("Sounds");
    auto* player = sounds ? sounds->GetComponent<MusicPlayerScript>() : nullptr;
    if (!player) throw engine::MissingReference("no MusicPlayerScript on an object tagged Sounds");
    player->blockerSound->Play();
    col->SetEnabled(false);
    if (!shatterEffect) throw engine::MissingReference("ObstacleEngine has no shatterEffect");
    scene().Instantiate(*shatterEffect, transform().position(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    gameObject().SetActive(false);
  } else if (tag == "Car") {
    auto* controller = car->GetComponent<CarController>();
    if (!controller) throw engine::MissingReference("the car has no CarController");
    controller->CrashedIntoBlock();
  }
}

void ObstacleEngine::DestroyCloseObstaclesOnRevive() {
  if (glm::distance(transform().position(), car->transform().position()) < kClearingRadius) {
    gameObject().SetActive(false);
  }
}

}  // namespace bm
