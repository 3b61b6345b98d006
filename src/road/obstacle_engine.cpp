/*
 * Hides an obstacle that starts too close to a blocker, and passes its later contacts and the
 * revive clearing to the shared hazard functions. Start supplies the collider and car that those
 * calls work with.
 */
#include "road/obstacle_engine.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"
#include "road/road_hazard.hpp"

namespace bm {

ObstacleEngine::ObstacleEngine() {
  RegisterOperation("DestroyCloseObstaclesOnRevive",
                    [this](const engine::OperationArgs&) { DestroyCloseObstaclesOnRevive(); });
}

bool ObstacleEngine::NearABlocker(engine::Scene& scene, const glm::vec3& position) {
  // Measured between object positions in all three axes; a blocker at exactly the radius doesn't
  // count.
  for (engine::GameObject* blocker : scene.FindGameObjectsWithTag("Blocker")) {
    if (glm::distance(blocker->transform().position(), position) < kClearingRadius) return true;
  }
  return false;
}

void ObstacleEngine::Start() {
  col = gameObject().GetComponent<engine::Collider>();
  if (NearABlocker(scene(), transform().position())) gameObject().SetActive(false);
  // Looked up even when the obstacle has just been hidden, since switching it off doesn't leave
  // this method.
  car = scene().FindWithTag("Car");
}

void ObstacleEngine::OnTriggerEnter(engine::Collider& other) {
  road_hazard::OnContact(*this, other, col, shatterEffect, car);
}

void ObstacleEngine::DestroyCloseObstaclesOnRevive() { road_hazard::ClearIfCloseToCar(*this, car); }

}  // namespace bm
