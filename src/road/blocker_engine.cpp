#include "road/blocker_engine.hpp"

#include <string>

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"
#include "audio/music_player_script.hpp"
#include "vehicle/car_controller.hpp"

namespace bm {

BlockerEngine::BlockerEngine() {
  RegisterOperation("DestroyCloseBlockersOnRevive", [this](const engine::OperationArgs&) { DestroyCloseBlockersOnRevive(); });
}

void BlockerEngine::Start() {
  // Blockers make no proximity check.
  col = gameObject().GetComponent<engine::Collider>();
  car = scene().FindWithTag("Car");
}

void BlockerEngine::OnTriggerEnter(engine::Collider& other) {
  const std::string& tag = other.gameObject().tag();
  if (tag == "BoostCollider") {
    engine::GameObject* sounds = scene().FindWithTag("Sounds");
    auto* player = sounds ? sounds->GetComponent<MusicPlayerScript>() : nullptr;
    if (!player) throw engine::MissingReference("no MusicPlayerScript on an object tagged Sounds");
    player->blockerSound->Play();
    col->SetEnabled(false);
    if (!shatterEffect) throw engine::MissingReference("BlockerEngine has no shatterEffect");
    scene().Instantiate(*shatterEffect, transform().position(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    gameObject().SetActive(false);
  } else if (tag == "Car") {
    auto* controller = car->GetComponent<CarController>();
    if (!controller) throw engine::MissingReference("the car has no CarController");
    controller->CrashedIntoBlock();
  }
}

void BlockerEngine::DestroyCloseBlockersOnRevive() {
  if (glm::distance(transform().position(), car->transform().position()) < kClearingRadius) {
    gameObject().SetActive(false);
  }
}

}  // namespace bm
