#pragma once
// While the app is away (a hidden or frozen page, a minimised window) or has no picture (the GPU
// took the graphics back), the game's clock and its sound stop; once it is back, "Paused — tap to
// continue" covers the game until a tap, a click or a key, and only then does the run go on.
//
// The engine's pause hooks follow the app itself, as on a phone: OnApplicationPause(true) when it
// goes away, OnApplicationPause(false) when it comes back (before the notice is tapped). A lost
// picture alone calls no hook: the app is still in front.
#include <functional>

#include "platform/engine/scene.hpp"
#include "platform/overlay/overlay_layer.hpp"

namespace bm::overlay {

class PauseLayer final : public OverlayLayer {
 public:
  enum Reason : unsigned {
    kAway = 1u,       // hidden, frozen, minimised
    kNoPicture = 2u,  // the graphics context is lost
  };

  explicit PauseLayer(engine::Scene& scene) : scene_(scene) {}

  // A reason to stop begins (on) or ends.
  void Set(Reason reason, bool on);
  // Whether the game's clock and sound run now: nothing stops them and the notice is answered.
  bool Running() const { return reasons_ == 0 && !waiting_; }
  // Called when Running() changes (the front end stops and starts the sound here).
  void OnRunningChanged(std::function<void(bool running)> hook) { onRunning_ = std::move(hook); }

  bool Shown() const override { return reasons_ == 0 && waiting_; }
  bool Modal() const override { return true; }
  void PressDown(glm::vec2, const ScreenFrame&) override { down_ = true; }
  void PressMove(glm::vec2, const ScreenFrame&) override {}
  void PressUp(glm::vec2, const ScreenFrame&) override;
  void Cancel() override { down_ = false; }
  // Any key goes on, as a tap does.
  bool Key(const std::string&) override;
  void Draw(render::UiRenderer& ui, const ScreenFrame& frame) override;
  // "paused": the notice's text.
  std::optional<ViewBox> Locate(const std::string& name, const ScreenFrame& frame) const override;

 private:
  void Change(unsigned reasons, bool waiting);

  engine::Scene& scene_;
  std::function<void(bool)> onRunning_;
  unsigned reasons_ = 0;
  bool waiting_ = false;  // stopped since the last answer to the notice
  bool down_ = false;
};

}  // namespace bm::overlay
