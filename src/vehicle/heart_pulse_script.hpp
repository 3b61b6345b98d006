#pragma once
// Pulses its object's scale between two sizes; only the x scale is tested.
#include "platform/engine/component.hpp"

namespace bm {

class HeartPulseScript : public engine::Component {
  BM_COMPONENT(HeartPulseScript)
 public:
  float pulseDuration = 1.0f;  // seconds for the scale to change by 1
  float minScale = 0.5f;
  float maxScale = 1.0f;
  bool increasing = true;

  // Every physics step: grow or shrink all three components alike, turning at the bounds.
  void FixedUpdate() override;
};

}  // namespace bm
