#include "road/obstacle_engine.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"
#include "road/blocker_lookup.hpp"
#include "road/road_hazard.hpp"

namespace bm {

ObstacleEngine::ObstacleEngine() {
  RegisterOperation("DestroyCloseObstaclesOnRevive",
                    [this](const engine::OperationArgs&) { DestroyCloseObstaclesOnRevive(); });
}

bool ObstacleEngine::NearABlocker(engine::Scene& scene, const glm::vec3& position) {
  // Every obstacle asks in the first frame: measuring every blocker each time grows with the
  // square of the road's length.
  return BlockerLookup::ForThisThread().Near(scene, position, kClearingRadius);
}

void ObstacleEngine::Start() {
  col = gameObject().GetComponent<engine::Collider>();
  if (NearABlocker(scene(), transform().position())) BlockerLookup::ForThisThread().Deactivate(gameObject());
  car = scene().FindWithTag("Car");
}

void ObstacleEngine::OnTriggerEnter(engine::Collider& other) {
  road_hazard::OnContact(*this, other, col, shatterEffect, car);
}

void ObstacleEngine::DestroyCloseObstaclesOnRevive() { road_hazard::ClearIfCloseToCar(*this, car); }

}  // namespace bm
