/*
 * Moves the player's car and handles its boosts, crash, revive and end of run. Update turns
 * pointer input into a drag anchor and a touch flag; FixedUpdate reads them through Drive, then
 * counts down a running boost and checks for the end of the road. Crashing, freezing and finishing
 * set driveSpeed to zero, which lets the car ease to a halt while Drive keeps running. Awake must
 * come first, since it supplies the body, the collider, the boost count and the finish position.
 */
#include "vehicle/car_controller.hpp"

#include <algorithm>
#include <string>

#include "audio/music_player_script.hpp"
#include "game/camera_follow_script.hpp"
#include "game/game_manager.hpp"
#include "game/general_timer.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/engine/scene.hpp"
#include "progression/upgrade_system.hpp"
#include "road/level_generator.hpp"

namespace bm {

using engine::Require;
using engine::RequireTagged;

CarController::CarController() {
  RegisterOperation("ActivateBoost", [this](const engine::OperationArgs&) { ActivateBoost(); });
  RegisterOperation("CrashedIntoBlock", [this](const engine::OperationArgs&) { CrashedIntoBlock(); });
  RegisterOperation("ReviveCar", [this](const engine::OperationArgs&) { ReviveCar(); });
  RegisterOperation("InstantiateOnEarnedPointsEffect",
                    [this](const engine::OperationArgs& a) { InstantiateOnEarnedPointsEffect(a.Int(0)); });
  RegisterOperation("FreezeCar", [this](const engine::OperationArgs&) { FreezeCar(); });
}

void CarController::Awake() {
  scene().input().ResetInputAxes();
  canDrive = true;
  auto& upgrades = RequireTagged<UpgradeSystem>(scene(), "GM");
  const int32_t carIndex = upgrades.SendCurrentCar();
  // With three bodies, indices 0 to 2 pass. A bad index or an empty slot is logged and leaves
  // carToDestroy as it was.
  if (carIndex >= 0 && static_cast<size_t>(carIndex) < playCar.size() && playCar[static_cast<size_t>(carIndex)]) {
    carToDestroy = &scene().Instantiate(*playCar[static_cast<size_t>(carIndex)], transform().position(),
                                        engine::kIdentityRotation, &gameObject());
  } else {
    log::Error("CarController: there is no car body {} of {}", carIndex, playCar.size());
  }
  gameEnded = false;
  col = gameObject().GetComponent<engine::Collider>();
  endGameZPos = RequireTagged<LevelGenerator>(scene(), "Level").SendOffsetZ();
  defaultCarSpeed = kDefaultSpeed;
  boostedCarSpeed = kBoostedSpeed;
  driveSpeed = kDefaultSpeed;
  // The count is copied for this run: boosts spent here lower carBoostLimit and not the upgrade
  // system's own figure.
  carBoostLimit = upgrades.SendBoostLimit();
  canBoost = true;
  ShowBoostsLeft();
}

void CarController::Update() {
  const engine::Input& in = scene().input();
  // The anchor is set only at the moment of the press, so the drag is measured from where the
  // finger landed.
  if ((in.touchCount() > 0 && in.firstTouchPhase() == engine::TouchPhase::Began) || in.GetMouseButtonDown()) {
    makeShiftPos = in.pointerX();
  }
  inputDetected = in.touchCount() >= 2 || in.GetMouseButton();
}

void CarController::FixedUpdate() {
  const float dt = scene().time().deltaTime;
  if (canDrive) {
    Drive(dt);
    if (startBoostTimer) TimeBoost(dt);
  }
  if (transform().position().z > static_cast<float>(endGameZPos)) {
    // The position test stays true on later steps; gameEnded keeps EndPlay from being called
    // again.
    if (!gameEnded) {
      gameEnded = true;
      RequireTagged<GameManager>(scene(), "GM").EndPlay();
    }
    // Repeated on each step past the end and placed after TimeBoost, so a boost that expires there
    // cannot leave its restored speed for the next Drive.
    driveSpeed = 0;
  }
  // Space and Up are the boost button's shortcuts: they do nothing while the button is hidden (a
  // wreck, the end of the run) or waiting (a boost running).
  const engine::Input& in = scene().input();
  if (in.GetKeyDown("space") || in.GetKeyDown("up")) boostButton->Click();
}

void CarController::Drive(float dt) {
  engine::Transform& t = transform();
  // The fraction is of the turn still left: at a step of 0.02 s it is 0.06 toward straight ahead.
  // While steering, the second Slerp below pulls by 0.3 toward the drag heading and so outweighs
  // it.
  t.SetRotation(engine::Slerp(t.rotation(), engine::kIdentityRotation, kStraightenRate * dt));
  const glm::vec3 p = t.position();
  // The target holds the car's own height: doubling it would drive a car above 0 away.
  glm::vec3 target(p.x, p.y, p.z + static_cast<float>(driveSpeed));
  if (inputDetected) {
    const float pointerX = scene().input().pointerX();
    // A drag of 100 pixels gives an offset of 2 units and a heading of 6 degrees.
    offSet = (pointerX - makeShiftPos) / kPixelsPerUnit;
    // The anchor creeps toward the pointer, so a finger held still steers less and less: at 0.02 s
    // a gap of 100 pixels shrinks to 98, and the next offset is 1.96.
    makeShiftPos += (pointerX - makeShiftPos) * engine::Clamp01(dt);
    // The limit applies to the target, not to offSet: from x = 8 an offset of 2 aims at 9, while
    // the heading still uses the full 2.
    target.x = std::clamp(p.x + offSet, kMinX, kMaxX);
    t.SetPosition(engine::SmoothDamp(p, target, velocity, smoothTime, dt));
    t.SetRotation(engine::Slerp(t.rotation(), engine::Euler(0.0f, offSet * kDegreesPerUnit, 0.0f), kTurnRate * dt));
  } else {
    offSet = 0.0f;
    // velocity is shared with the steering branch, so pressing or letting go does not restart the
    // smoothing.
    t.SetPosition(engine::SmoothDamp(p, target, velocity, smoothTime, dt));
  }
}

void CarController::TimeBoost(float dt) {
  boostDuration -= dt;
  // The countdown must fall below zero; until then the boosted speed, the boost collider and the
  // disabled button all stay. What follows undoes what ActivateBoost set, except for the boost
  // spent.
  if (boostDuration >= 0.0f) return;
  canBoost = true;
  driveSpeed = defaultCarSpeed;
  startBoostTimer = false;
  boostColliderObj->SetActive(false);
  boostButton->interactable = true;
}

void CarController::ActivateBoost() {
  log::Info("Boost Pressed");
  // Both conditions are needed: canBoost bars a second boost during a running one, and the count
  // bars it once all are spent.
  if (carBoostLimit >= 1 && canBoost) {
    log::Info("Boost Activated");
    boostColliderObj->SetActive(true);
    boostDuration = kBoostSeconds;
    driveSpeed = boostedCarSpeed;
    startBoostTimer = true;
    boostButton->interactable = false;
    canBoost = false;
    carBoostLimit -= 1;
    auto& sounds = RequireTagged<MusicPlayerScript>(scene(), "Sounds");
    sounds.PlayBoostSound();
    sounds.PlayDrivingSound();
  } else {
    // This branch covers both refusals: the count is used up, or the current boost has not ended.
    log::Info("no boosts left");
  }
  ShowBoostsLeft();
}

void CarController::CrashedIntoBlock() {
  RequireTagged<GameManager>(scene(), "GM").DisableBackButtonOnCarCrash();
  auto& sounds = RequireTagged<MusicPlayerScript>(scene(), "Sounds");
  sounds.StopDrivingSound();
  sounds.PlayCrashSound();
  RequireTagged<CameraFollowScript>(scene(), "MainCamera").SetEnabled(false);
  controlCanvas->SetActive(false);
  // The collider is switched off and the body hidden, not destroyed, so that ReviveCar can bring
  // both back.
  col->SetEnabled(false);
  carToDestroy->SetActive(false);
  driveSpeed = 0;
  // By this point the car is already hidden and stopped; a missing prefab throws before the
  // countdown below is started.
  if (!carShatterEffect) throw engine::MissingReference("CarController.carShatterEffect is not set");
  scene().Instantiate(*carShatterEffect, transform().position(), engine::kIdentityRotation);
  RequireTagged<GeneralTimer>(scene(), "GM").CountDownTimer(GameManager::kFollowUpDelay, GeneralTimer::kCarCrashed);
}

// Reverses the switches made by CrashedIntoBlock. The car goes on from where it stands, and its
// boost count is not refilled.
void CarController::ReviveCar() {
  RequireTagged<CameraFollowScript>(scene(), "MainCamera").SetEnabled(true);
  RequireTagged<GameManager>(scene(), "GM").EnableBackButtonOnRevive();
  controlCanvas->SetActive(true);
  col->SetEnabled(true);
  driveSpeed = defaultCarSpeed;
  carToDestroy->SetActive(true);
  canDrive = true;
}

void CarController::InstantiateOnEarnedPointsEffect(int propValue) {
  if (!onEarnedDisplayObject) throw engine::MissingReference("CarController.onEarnedDisplayObject is not set");
  const glm::vec3 p = transform().position();
  // The label appears at a fixed height of 0.5 and 5 units ahead, whatever the car's own height: a
  // car at z = 100 puts it at z = 105.
  engine::GameObject& label =
      scene().Instantiate(*onEarnedDisplayObject, glm::vec3(p.x, 0.5f, p.z + 5.0f), engine::kIdentityRotation);
  auto* text = label.GetComponentInChildren<engine::TextMesh>(true);
  if (!text) throw engine::MissingReference("the points label has no 3D text");
  text->text = std::to_string(propValue);
}

// Only forward motion ends: Drive still runs, so a drag can still shift the car sideways.
void CarController::FreezeCar() { driveSpeed = 0; }

// The text does not follow the count by itself, so this must be called after each change to
// carBoostLimit.
void CarController::ShowBoostsLeft() { boostLeftDuring->text = std::to_string(carBoostLimit); }

void CarController::Inspect(engine::Inspector& inspector) {
  inspector.Field("boostColliderObj", boostColliderObj, engine::FieldKind::Object);
  inspector.Field("boostButton", boostButton.object(), engine::FieldKind::Button);
  inspector.Field("carToDestroy", carToDestroy, engine::FieldKind::Object);
  inspector.Field("controlCanvas", controlCanvas, engine::FieldKind::Object);
  inspector.Field("boostLeftDuring", boostLeftDuring.object(), engine::FieldKind::Text);
}

}  // namespace bm
