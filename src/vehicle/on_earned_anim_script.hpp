#pragma once
// The floating points label of a smashed prop: drifts up, forward and to one side for two
// seconds, then switches itself off (it stays in the scene until the next reload).
#include <cstdint>

#include "platform/engine/component.hpp"

namespace bm {

class OnEarnedAnimScript : public engine::Component {
  BM_COMPONENT(OnEarnedAnimScript)
 public:
  float animDuration = 2.0f;
  int32_t leftRight = 0;  // 0: drifts toward +x; 1: toward -x

  // At creation: two seconds to live and a random side.
  void Awake() override;
  // Every physics step: count down (switching off below 0), then drift, also in that last step.
  void FixedUpdate() override;
};

}  // namespace bm
