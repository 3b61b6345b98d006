#pragma once
// A rigid body that follows the pointer sideways, held within [-maxX, maxX].
#include "platform/engine/collider.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"

namespace bm {

class StickController : public engine::Component {
  BM_COMPONENT(StickController)
 public:
  float speed = 10.0f;  // follow gain
  float maxX = 10.0f;
  float inputX = 0.0f;  // pointer x, then its world x, then the distance to the object
  engine::Ref<engine::Rigidbody> rb;

  // When first enabled: the rigid body of its own object.
  void Start() override;
  // Every frame: a kinematic move toward the pointer's world x.
  void Update() override;
};

}  // namespace bm
