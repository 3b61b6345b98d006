#pragma once
// Drag-to-shift: moves its own object sideways while the pointer is dragged, tilting the car
// about its own x axis; the car eases back to the rotation it had when first found.
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"

namespace bm {

class InputController : public engine::Component {
  BM_COMPONENT(InputController)
 public:
  static constexpr float kPixelsPerUnit = 500.0f;

  float offset = 0.0f;                                   // pointer x minus the anchor, pixels
  glm::quat originalRotatation{1.0f, 0.0f, 0.0f, 0.0f};  // spelt so on purpose: the field's given name
  engine::ObjectRef car;
  bool fetchStartRot = false;
  float makeShiftPos = 0.0f;  // drag anchor, pixels

  // When first enabled: the car's rotation is to be recorded at the first step that finds it.
  void Start() override;
  // Every physics step; nothing at all while no object is tagged "Car".
  void FixedUpdate() override;
};

}  // namespace bm
