#pragma once
// A handheld screen on its side is too short for the game's screens to be read (their text would
// fall under the smallest readable size): the whole screen asks to be turned upright until it is.
// It covers the game like any full-screen notice, holds the game's clock, and goes as soon as the
// screen is upright.
#include "platform/overlay/overlay_layer.hpp"

namespace bm::overlay {

class UprightNoticeLayer final : public OverlayLayer {
 public:
  void Update(const ScreenFrame& frame) override { shown_ = frame.wantsUpright(); }
  bool Shown() const override { return shown_; }
  bool Modal() const override { return true; }
  // A run waits until the player can see it again.
  bool HoldsGame() const override { return true; }
  void PressDown(glm::vec2, const ScreenFrame&) override {}
  void PressMove(glm::vec2, const ScreenFrame&) override {}
  void PressUp(glm::vec2, const ScreenFrame&) override {}
  void Draw(render::UiRenderer& ui, const ScreenFrame& frame) override;
  // "upright": the notice's text block.
  std::optional<ViewBox> Locate(const std::string& name, const ScreenFrame& frame) const override;

 private:
  bool shown_ = false;
};

}  // namespace bm::overlay
