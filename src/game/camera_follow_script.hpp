#pragma once
// Glides the main camera after the car with a fixed offset, within a narrow sideways band.
#include <glm/glm.hpp>

#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"

namespace bm {

class CameraFollowScript : public engine::Component {
  BM_COMPONENT(CameraFollowScript)
 public:
  // The band is centred on the middle of the car's sideways range.
  static constexpr float kMinX = 3.5f;
  static constexpr float kMaxX = 6.5f;

  engine::ObjectRef target;
  float positionSmoothing = 0.125f;  // share of the gap closed per step, clamped to [0, 1]
  glm::vec3 locationOffset{0.0f};

  CameraFollowScript();

  // Play: the camera starts from the world origin and glides to the car from there.
  void InGameCam();

  // Every physics step while enabled: close a share of the gap, then hold x in the band.
  void FixedUpdate() override;
};

}  // namespace bm
