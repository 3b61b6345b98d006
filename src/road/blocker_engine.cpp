/*
 * Passes a blocker's trigger contacts and its clearing on revive to the shared road_hazard
 * functions, together with the collider and the car that Start looked up.
 */
#include "road/blocker_engine.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"
#include "road/road_hazard.hpp"

namespace bm {

BlockerEngine::BlockerEngine() {
  RegisterOperation("DestroyCloseBlockersOnRevive",
                    [this](const engine::OperationArgs&) { DestroyCloseBlockersOnRevive(); });
}

void BlockerEngine::Start() {
  // Blockers make no proximity check.
  col = gameObject().GetComponent<engine::Collider>();
  // Kept for later contacts, so they need not search the scene.
  car = scene().FindWithTag("Car");
}

void BlockerEngine::OnTriggerEnter(engine::Collider& other) {
  road_hazard::OnContact(*this, other, col, shatterEffect, car);
}

void BlockerEngine::DestroyCloseBlockersOnRevive() { road_hazard::ClearIfCloseToCar(*this, car); }

}  // namespace bm
