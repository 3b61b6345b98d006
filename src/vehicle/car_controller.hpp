#pragma once
// The player's car during a run: drives itself forward, steers by drag, fires a few short boosts,
// turns a contact with an obstacle or blocker into a wreck, comes back after a revive, ends the run
// past the end of the road, and spawns the floating points label of a smashed prop. It moves by
// setting its own position and rotation every physics step.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/collider.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"
#include "platform/engine/prefab.hpp"
#include "platform/ui/widgets.hpp"

namespace bm {

class CarController : public engine::Component {
  BM_COMPONENT(CarController)
 public:
  static constexpr int32_t kDefaultSpeed = 10;
  static constexpr int32_t kBoostedSpeed = 40;
  static constexpr float kBoostSeconds = 0.3f;
  static constexpr float kMinX = 1.0f;
  static constexpr float kMaxX = 9.0f;
  static constexpr float kPixelsPerUnit = 50.0f;  // drag pixels per world unit of offset
  static constexpr float kDegreesPerUnit = 3.0f;  // heading per unit of offset
  static constexpr float kStraightenRate = 3.0f;
  static constexpr float kTurnRate = 15.0f;

  int32_t driveSpeed = kDefaultSpeed;
  int32_t defaultCarSpeed = kDefaultSpeed;
  int32_t boostedCarSpeed = kBoostedSpeed;
  float smoothTime = 0.3f;
  glm::vec3 velocity{0.0f};
  bool canDrive = true;
  float offSet = 0.0f;  // capital S on purpose: the field's given name
  float makeShiftPos = 0.0f;
  bool inputDetected = false;
  engine::ObjectRef boostColliderObj;
  engine::Ref<ui::Button> boostButton;
  float boostDuration = kBoostSeconds;
  bool startBoostTimer = false;
  int32_t carBoostLimit = 0;
  bool canBoost = true;
  engine::Ref<engine::Collider> col;
  engine::ObjectRef carToDestroy;
  engine::ObjectRef controlCanvas;
  engine::Ref<ui::Text> boostLeftDuring;
  engine::PrefabRef carShatterEffect;
  engine::PrefabRef onEarnedDisplayObject;
  int32_t endGameZPos = 0;
  bool gameEnded = false;
  std::vector<engine::PrefabRef> playCar;

  CarController();

  void ActivateBoost();
  void CrashedIntoBlock();
  void ReviveCar();
  void InstantiateOnEarnedPointsEffect(int propValue);
  void FreezeCar();

  // At creation (the car is first shown once the road exists): body, limits, end of the road.
  void Awake() override;
  // Every frame: the drag anchor and whether the screen is touched.
  void Update() override;
  // Every physics step: drive, steer, time the boost, watch the end of the road, the Space key.
  void FixedUpdate() override;
  void Inspect(engine::Inspector& inspector) override;

 private:
  void Drive(float dt);
  void TimeBoost(float dt);
  void ShowBoostsLeft();
};

}  // namespace bm
