#pragma once
// Gives the particle effect on its object a chosen material when the effect is first enabled.
#include "platform/engine/component.hpp"
#include "platform/engine/renderers.hpp"

namespace bm {

class ParticleMatChange : public engine::Component {
  BM_COMPONENT(ParticleMatChange)
 public:
  engine::Material thisPropsMat;

  // When first enabled.
  void Start() override;
};

}  // namespace bm
