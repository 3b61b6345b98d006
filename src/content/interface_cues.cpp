/*
 * Purely visual components that poll state each frame and write colours, text or field of view.
 * Start captures the designed colours or alpha, and Update restores or scales from them, so Start
 * has to run first. PriceCue and GoldTotalText both read totalPoints from the save record.
 */
#include "content/interface_cues.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/engine/game_object.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/engine/scene.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::content {

// Scans back to the last digit, then over its run, so "LV 2: 500" gives 500. A minus sign is
// ignored.
std::optional<int64_t> LastNumberIn(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && !std::isdigit(static_cast<unsigned char>(text[end - 1]))) --end;
  if (end == 0) return std::nullopt;
  size_t begin = end;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(text[begin - 1]))) --begin;
  // Any 18 digits fit int64_t, so stoll cannot throw out of range.
  if (end - begin > 18) return std::nullopt;  // more than any price
  return std::stoll(text.substr(begin, end - begin));
}

void PriceCue::Start() {
  if (auto* t = priceLabel ? priceLabel->GetComponent<ui::Text>() : nullptr) normalText_ = t->color;
  if (auto* b = gameObject().GetComponent<ui::Button>()) normalButton_ = b->color;
  if (auto* i = gameObject().GetComponent<ui::Image>()) normalImage_ = i->color;
}

void PriceCue::Update() {
  auto* t = priceLabel ? priceLabel->GetComponent<ui::Text>() : nullptr;
  if (!t || !upgrades) return;
  const std::optional<int64_t> price = LastNumberIn(t->text);
  // Text without a number counts as affordable, and so does a price equal to the total.
  short_ = price && *price > upgrades->saveData.totalPoints;
  t->color = short_ ? unaffordable : normalText_;
  // A button is drawn in its image's colour when it has one.
  if (auto* b = gameObject().GetComponent<ui::Button>()) b->color = short_ ? greyedButton : normalButton_;
  if (auto* i = gameObject().GetComponent<ui::Image>(); i && gameObject().GetComponent<ui::Button>()) {
    i->color = short_ ? greyedButton : normalImage_;
  }
}

void SteerHintFade::Start() {
  if (auto* t = gameObject().GetComponent<ui::Text>()) baseAlpha_ = t->color.a;
}

void SteerHintFade::Update() {
  const engine::Input& in = scene().input();
  if (!dragged_) {
    if (in.GetMouseButton()) {
      if (!pressedAt_) pressedAt_ = in.pointerX();
      // Distance counts in either direction from the press point: pressed at 100, x of 88 or 112
      // latches dragged_ for good.
      if (std::abs(in.pointerX() - *pressedAt_) >= dragPixels) dragged_ = true;
    } else {
      // Forgetting the press point keeps separate taps from adding up to a drag.
      pressedAt_.reset();
    }
  }
  if (dragged_ && alpha_ > 0.0f) alpha_ = std::max(0.0f, alpha_ - scene().time().deltaTime / fadeSeconds);
  if (auto* t = gameObject().GetComponent<ui::Text>()) t->color.a = baseAlpha_ * alpha_;
}

void BoostLook::Update() {
  auto* camera = gameObject().GetComponent<engine::Camera>();
  if (!camera) return;
  const float goal = scene().FindWithTag("BoostCollider") ? widenDegrees : 0.0f;
  // Capped at 1 so a long frame lands on the goal instead of overshooting. At 60 frames per second
  // the step is about 0.13, so the first frame widens by about 1.9 of 14 degrees.
  const float step = std::min(1.0f, rate * scene().time().deltaTime);
  camera->fieldOfViewKick += (goal - camera->fieldOfViewKick) * step;
}

void GoldTotalText::Update() {
  auto* t = gameObject().GetComponent<ui::Text>();
  if (!t || !upgrades) return;
  const std::string gold = std::to_string(upgrades->saveData.totalPoints);
  if (t->text != gold) t->text = gold;
}

}  // namespace bm::content
