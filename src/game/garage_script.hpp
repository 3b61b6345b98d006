#pragma once
// The main menu's showcase: the browsed car standing at (5, 0, 0), turning slowly on the spot.
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"
#include "platform/engine/prefab.hpp"

namespace bm {

class GarageScript : public engine::Component {
  BM_COMPONENT(GarageScript)
 public:
  static constexpr float kDegreesPerSecond = 60.0f;

  std::vector<engine::PrefabRef> cars;  // one body per roster car, in roster order
  float currentRotation = 0.0f;         // showcase heading in degrees; only grows
  engine::ObjectRef selectedCar;

  GarageScript();

  // Shows car number `car` (from 1) at the running heading, replacing the one on display.
  // A number without a template is logged and changes nothing.
  // Spelt so (no "e") on purpose: scenarios and the runner's call reach it by this name.
  void InstantiatGarageCar(int car);
  // Play: the showcase car stands free in the scene, so hiding the garage would not remove it.
  void RemoveGarageCarOnPlay();

  // Every physics step: the heading grows by 60 degrees per second.
  void FixedUpdate() override;

  // The number of the car on display, or 0 when none is.
  int showcaseCar() const;

 private:
  void ApplyHeading();
  int shownCar_ = 0;
};

}  // namespace bm
