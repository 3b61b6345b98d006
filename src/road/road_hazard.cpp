/*
 * Sorts a contact by the tag of the other collider: the boost collider smashes the hazard, the
 * car's body wrecks the car, and other tags do nothing. The revive clearing works by distance
 * alone and switches the hazard off without sound or effect.
 */
#include "road/road_hazard.hpp"
#include "platform/engine/math.hpp"

#include <string>

#include "audio/music_player_script.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"
#include "vehicle/car_controller.hpp"

namespace bm::road_hazard {

void OnContact(engine::Component& hazard, engine::Collider& other, engine::Ref<engine::Collider>& col,
               const engine::PrefabRef& shatterEffect, const engine::ObjectRef& car) {
  const std::string& tag = other.gameObject().tag();
  if (tag == "BoostCollider") {
    engine::RequireTagged<MusicPlayerScript>(hazard.scene(), "Sounds").blockerSound->Play();
    // Off before the effect is created, so the hazard's own collider is already out of play when
    // the object is hidden.
    col->SetEnabled(false);
    if (!shatterEffect) throw engine::MissingReference(std::string(hazard.TypeName()) + " has no shatterEffect");
    hazard.scene().Instantiate(*shatterEffect, hazard.transform().position(), engine::kIdentityRotation);
    hazard.gameObject().SetActive(false);
  } else if (tag == "Car") {
    engine::Require<CarController>(*car).CrashedIntoBlock();
  }
}

void ClearIfCloseToCar(engine::Component& hazard, const engine::ObjectRef& car) {
  // The car reference must be set by now. A hazard 59.9 units away goes, one at exactly 60 stays.
  if (glm::distance(hazard.transform().position(), car->transform().position()) < kClearingRadius) {
    hazard.gameObject().SetActive(false);
  }
}

}  // namespace bm::road_hazard
