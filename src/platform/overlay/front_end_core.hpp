#pragma once
// What the window and the page share, so that both draw and route the same: the screen frame of
// this frame (safe area, docked banner, the game canvas above it), the overlay stack with the
// standard layers, and the input path through it. A front end feeds it the screen's shape once a
// frame, turns its events into InputCore calls, and draws the interface with it.
#include <glm/glm.hpp>

#include <optional>
#include <string>

#include "platform/engine/scene.hpp"
#include "platform/overlay/input_core.hpp"
#include "platform/overlay/overlay_stack.hpp"
#include "platform/overlay/pause_layer.hpp"
#include "platform/overlay/screen_frame.hpp"
#include "platform/overlay/video_layer.hpp"
#include "platform/render/ui_renderer.hpp"

namespace bm::overlay {

// The layers both front ends show, each at its order: banner, video, consent, upright notice.
void AddStandardLayers(OverlayStack& stack, engine::Scene& scene);

class FrontEndCore {
 public:
  FrontEndCore(engine::Scene& scene, PressRouter::Hover hover);
  FrontEndCore(const FrontEndCore&) = delete;
  FrontEndCore& operator=(const FrontEndCore&) = delete;

  // Once a frame, before the frame's events: the screen as it is now (whether the banner shows
  // is read here). Lays the canvas out in its area and lets layers follow their state.
  void BeginFrame(ScreenShape shape);
  // The game's canvas, then every shown layer, into the bound framebuffer.
  void DrawInterface(render::UiRenderer& ui);

  // Where a named element is on screen, in view pixels from the top left (x, y, width,
  // height): a part of a shown layer ("banner", "consent.accept", "video.close", "upright"), or
  // a shown canvas object by its object name. Empty when it is not on screen.
  std::optional<glm::vec4> Locate(const std::string& name);

  const ScreenFrame& frame() const { return frame_; }
  InputCore& input() { return input_; }
  OverlayStack& stack() { return stack_; }
  // The pause while the app is away or has no picture, and its notice (over every other layer).
  PauseLayer& pause() { return *pause_; }
  render::CanvasLayout& layout() { return input_.presses().layout(); }
  // A layer covers the game now.
  bool Modal() const { return stack_.Modal(); }
  // A layer holds the game's clock now: the front end runs its frames without game time.
  bool HoldsGame() const { return stack_.HoldsGame(); }

 private:
  void LayOut();

  engine::Scene& scene_;
  OverlayStack stack_;
  InputCore input_;
  ScreenFrame frame_;
  PauseLayer* pause_;  // owned by stack_
};

}  // namespace bm::overlay
