#pragma once
// The one path every press and key of both front ends takes: first the overlay stack (the
// topmost shown layer that takes it), then the game (its buttons and steering, PressRouter). A
// layer that comes to cover the game makes the game let go of whatever it held, so nothing stays
// pressed or steering under it. The front ends only turn their events into these calls.
//
// Positions are view pixels, y down from the top left, as windows and pages report them.
#include <glm/glm.hpp>

#include <cstdint>
#include <string>

#include "platform/engine/scene.hpp"
#include "platform/overlay/overlay_stack.hpp"
#include "platform/overlay/press_router.hpp"
#include "platform/overlay/screen_frame.hpp"

namespace bm::overlay {

class InputCore {
 public:
  InputCore(engine::Scene& scene, OverlayStack& stack, PressRouter::Hover hover)
      : scene_(scene), stack_(stack), presses_(scene, hover) {}

  void SetFrame(const ScreenFrame& frame);
  // Once a frame after the stack's Update: a layer that has just opened over the game takes over.
  void FollowModal();

  // True when the press started a steering drag (a window captures the mouse then).
  bool MouseDown(glm::vec2 view);
  void MouseMove(glm::vec2 view);
  // True when the release ended a steering drag.
  bool MouseUp(glm::vec2 view);
  void FingerDown(int64_t id, glm::vec2 view);
  void FingerMove(int64_t id, glm::vec2 view);
  void FingerUp(int64_t id, glm::vec2 view);
  // A key by the engine's name ("return", "escape", "space"...). Presses go to a layer first;
  // releases always reach the game, so nothing held before a layer opened stays down.
  void KeyDown(const std::string& name);
  void KeyUp(const std::string& name);
  // A gamepad stick's lean, -1..1; held at 0 while a layer covers the game.
  void Stick(float lean);

  // Lets go of everything held, on layers and in the game (focus lost).
  void ReleaseAll();

  PressRouter& presses() { return presses_; }
  const ScreenFrame& frame() const { return frame_; }

 private:
  glm::vec2 Up(glm::vec2 view) const { return frame_.FromTopLeft(view); }

  engine::Scene& scene_;
  OverlayStack& stack_;
  PressRouter presses_;
  ScreenFrame frame_;
  bool modal_ = false;
};

}  // namespace bm::overlay
