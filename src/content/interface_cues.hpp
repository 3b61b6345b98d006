#pragma once
// Display-only helpers on the canvas: they read what the game shows and change only how it looks
// (colours, fades, a mirrored figure), never a rule, a number or a timing of the game.
#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"
#include "progression/upgrade_system.hpp"

namespace bm::content {

// The last whole number in a text ("<sprite name=\"Icon_Gold\"> 500" -> 500), if any.
std::optional<int64_t> LastNumberIn(const std::string& text);

// Shows a price the player cannot afford in red, on a greyed button when it sits on one; the
// button still answers a press (with the game's refusal alert).
class PriceCue : public engine::Component {
  BM_COMPONENT(PriceCue)
 public:
  engine::ObjectRef priceLabel;  // carries the ui::Text with the price
  engine::Ref<UpgradeSystem> upgrades;
  glm::vec4 unaffordable{1.0f, 0.62f, 0.58f, 1.0f};
  glm::vec4 greyedButton{0.36f, 0.40f, 0.46f, 1.0f};

  void Start() override;
  void Update() override;
  bool showsShort() const { return short_; }

 private:
  glm::vec4 normalText_{1.0f};
  glm::vec4 normalButton_{1.0f};
  glm::vec4 normalImage_{1.0f};
  bool short_ = false;
};

// The steering hint stays until the player first drags, then fades out over fadeSeconds.
class SteerHintFade : public engine::Component {
  BM_COMPONENT(SteerHintFade)
 public:
  float fadeSeconds = 1.2f;
  float dragPixels = 12.0f;  // a press that moves this far is a drag

  void Start() override;
  void Update() override;

 private:
  float alpha_ = 1.0f;
  float baseAlpha_ = 1.0f;
  bool dragged_ = false;
  std::optional<float> pressedAt_;
};

// On the camera: while the car boosts (its boost collider is shown) the drawn view widens, and
// narrows back after.
class BoostLook : public engine::Component {
  BM_COMPONENT(BoostLook)
 public:
  float widenDegrees = 14.0f;
  float rate = 8.0f;  // per second, of the way left

  void Update() override;
};

// Keeps its text showing the player's Gold in all, as the save record holds it now.
class GoldTotalText : public engine::Component {
  BM_COMPONENT(GoldTotalText)
 public:
  engine::Ref<UpgradeSystem> upgrades;

  void Update() override;
};

}  // namespace bm::content
