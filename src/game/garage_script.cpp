/*
 * Keeps at most one showcase car on display and turns it at each physics step. Choosing another
 * car destroys the shown one and instantiates its replacement at the same spot. The angle lives in
 * this script and not in the car, so a new car carries on from the heading of the last.
 */
#include "game/garage_script.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/scene.hpp"

namespace bm {
namespace {

const glm::vec3 kShowcasePosition{5.0f, 0.0f, 0.0f};

}  // namespace

GarageScript::GarageScript() {
  RegisterOperation("InstantiatGarageCar", [this](const engine::OperationArgs& a) { InstantiatGarageCar(a.Int(0)); });
  RegisterOperation("RemoveGarageCarOnPlay", [this](const engine::OperationArgs&) { RemoveGarageCarOnPlay(); });
}

void GarageScript::InstantiatGarageCar(int car) {
  // Car numbers start at 1: with three prefabs, 1 to 3 map to indices 0 to 2. Checking before the
  // destroy below keeps the current car on display when the number is bad.
  if (car < 1 || static_cast<size_t>(car) > cars.size() || !cars[static_cast<size_t>(car) - 1]) {
    log::Error("GarageScript: there is no showcase car {}", car);
    return;
  }
  if (engine::GameObject* shown = selectedCar.get()) scene().Destroy(*shown);
  const engine::Prefab& body = *cars[static_cast<size_t>(car) - 1];
  selectedCar = &scene().Instantiate(body, kShowcasePosition, engine::kIdentityRotation);
  shownCar_ = car;
  // Without this the new car would face the identity rotation until the next physics step.
  ApplyHeading();
}

void GarageScript::RemoveGarageCarOnPlay() {
  if (engine::GameObject* shown = selectedCar.get()) scene().Destroy(*shown);
  selectedCar = nullptr;
}

int GarageScript::showcaseCar() const {
  const engine::GameObject* shown = selectedCar.get();
  // shownCar_ keeps its old number after a removal, so the object itself decides; 0 means no car.
  return shown && !shown->destroyPending() ? shownCar_ : 0;
}

void GarageScript::FixedUpdate() {
  currentRotation += kDegreesPerSecond * scene().time().deltaTime;
  ApplyHeading();
}

void GarageScript::ApplyHeading() {
  engine::GameObject* shown = selectedCar.get();
  // A car already queued for destruction is gone for the player.
  if (!shown || shown->destroyPending()) return;
  shown->transform().SetRotation(engine::Euler(0.0f, currentRotation, 0.0f));
}

}  // namespace bm
