#pragma once
// The local test ad network's banner, docked to the bottom of the safe area (the screen frame
// keeps the game's canvas above it). A press on it is the banner's, as on a phone, where the
// banner is a view of its own; it is hidden while a video plays.
#include "platform/overlay/overlay_layer.hpp"

namespace bm::overlay {

class BannerLayer final : public OverlayLayer {
 public:
  // Whether the network shows a banner now (the front end docks it and keeps its strip free).
  static bool BannerShown();

  bool Shown() const override;
  bool Modal() const override { return false; }
  bool Takes(glm::vec2 at, const ScreenFrame& frame) const override { return frame.banner().Contains(at); }
  void PressDown(glm::vec2, const ScreenFrame&) override {}
  void PressMove(glm::vec2, const ScreenFrame&) override {}
  void PressUp(glm::vec2, const ScreenFrame&) override {}
  void Draw(render::UiRenderer& ui, const ScreenFrame& frame) override;
  // "banner".
  std::optional<ViewBox> Locate(const std::string& name, const ScreenFrame& frame) const override;
};

}  // namespace bm::overlay
