#pragma once
// The local test ad network made visible: its banner at the bottom centre of the canvas and the
// rewarded test video as a full-screen overlay with a countdown to the reward and a close button
// (closing early forfeits the reward). The video takes every press while it is on screen.
#include <glm/glm.hpp>

#include <optional>
#include <string>

#include "platform/engine/scene.hpp"
#include "platform/render/ui_renderer.hpp"

namespace bm::render {

class AdOverlay {
 public:
  // Banner size on the reference canvas (a phone's 320 x 50 banner, scaled to the 540 canvas).
  static constexpr glm::vec2 kBannerSize{468.0f, 72.0f};

  explicit AdOverlay(engine::Scene& scene) : scene_(scene) {}

  // Follows the network's state; call once per frame before drawing.
  void Update();
  // target: the framebuffer's size in pixels (the video covers all of it).
  void Draw(UiRenderer& ui, const CanvasMapping& map, glm::vec2 target);

  bool videoShowing() const { return showing_.has_value(); }
  // Seconds until the reward, rounded up; 0 when no video shows.
  int secondsLeft() const;

  // Presses in reference-canvas coordinates. True when the overlay took the press (the game must
  // not see it).
  bool PressDown(glm::vec2 canvas);
  bool PressMove(glm::vec2 canvas);
  bool PressUp(glm::vec2 canvas);

  static bool BannerShown();
  static glm::vec2 BannerMin();
  static glm::vec2 CloseButtonCentre();
  static constexpr float kCloseRadius = 30.0f;

 private:
  bool OnClose(glm::vec2 canvas) const;
  bool OnBanner(glm::vec2 canvas) const;

  engine::Scene& scene_;
  std::optional<std::string> showing_;
  double shownAt_ = 0.0;
  bool closeHeld_ = false;
  bool closeOver_ = false;
  bool bannerHeld_ = false;
};

}  // namespace bm::render
