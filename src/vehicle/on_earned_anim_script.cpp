/*
 * Counts a lifetime down in physics steps while moving the label by a fixed amount per step.
 */
#include "vehicle/on_earned_anim_script.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/engine/scene.hpp"

namespace bm {

void OnEarnedAnimScript::Awake() {
  // Set before the text lookup, because the label's fade time is copied from it.
  animDuration = 2.0f;
  leftRight = engine::Random::Shared().Range(0, 2);
  // The label fades out over the time it is shown.
  if (auto* text = gameObject().GetComponent<engine::TextMesh>()) text->lifetime = animDuration;
}

void OnEarnedAnimScript::FixedUpdate() {
  animDuration -= scene().time().deltaTime;
  if (animDuration < 0.0f) gameObject().SetActive(false);
  const float side = leftRight == 1 ? -0.05f : 0.05f;
  // Not scaled by time: 100 steps raise the label 15 units.
  transform().Translate(glm::vec3(side, 0.15f, 0.2f), engine::Space::World);
}

}  // namespace bm
