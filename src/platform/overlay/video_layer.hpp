#pragma once
// The local test ad network's rewarded video, full screen: a countdown to the reward and a close
// button (closing early forfeits the reward). It covers the game and takes every press while it
// plays. Escape closes it at any time; Enter only once the reward is earned.
#include <optional>
#include <string>

#include "platform/engine/scene.hpp"
#include "platform/overlay/overlay_layer.hpp"

namespace bm::overlay {

class VideoLayer final : public OverlayLayer {
 public:
  static constexpr float kCloseRadius = 34.0f;  // a finger's 44 pixels on a 360-wide phone

  explicit VideoLayer(engine::Scene& scene) : scene_(scene) {}

  void Update(const ScreenFrame& frame) override;
  bool Shown() const override { return showing_.has_value(); }
  bool Modal() const override { return true; }
  void PressDown(glm::vec2 at, const ScreenFrame& frame) override;
  void PressMove(glm::vec2 at, const ScreenFrame& frame) override;
  void PressUp(glm::vec2 at, const ScreenFrame& frame) override;
  void Cancel() override { closeHeld_ = closeOver_ = false; }
  bool Key(const std::string& name) override;
  void Draw(render::UiRenderer& ui, const ScreenFrame& frame) override;
  // "video.close".
  std::optional<ViewBox> Locate(const std::string& name, const ScreenFrame& frame) const override;

  // Seconds until the reward, rounded up; 0 when no video shows.
  int secondsLeft() const;
  // The close button's centre on the reference canvas.
  static glm::vec2 CloseButtonCentre();

 private:
  static bool OnClose(glm::vec2 at, const ScreenFrame& frame);

  engine::Scene& scene_;
  std::optional<std::string> showing_;
  double shownAt_ = 0.0;
  bool closeHeld_ = false;
  bool closeOver_ = false;
};

}  // namespace bm::overlay
