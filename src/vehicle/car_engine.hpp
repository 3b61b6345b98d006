#pragma once
// Steady forward motion along +Z at `speed` units per second, whatever the frame rate.
#include "platform/engine/component.hpp"

namespace bm {

class CarEngine : public engine::Component {
  BM_COMPONENT(CarEngine)
 public:
  float speed = 5.0f;

  // Every frame.
  void Update() override;
};

}  // namespace bm
