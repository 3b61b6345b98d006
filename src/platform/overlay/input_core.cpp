/*
 * Offers each pointer event and key press to the overlay stack first, and hands it to the press
 * router or the scene when the stack declines it. The stack gets positions flipped to y up through
 * the last frame set, the router gets them as they came, so SetFrame has to run before a frame's
 * events.
 */
#include "platform/overlay/input_core.hpp"

namespace bm::overlay {

void InputCore::SetFrame(const ScreenFrame& frame) {
  frame_ = frame;
  presses_.SetView(frame.view(), frame.game());
}

void InputCore::FollowModal() {
  const bool modal = stack_.Modal();
  // Only the change from uncovered to covered lets go. The stick is zeroed here because Stick()
  // filters only leans that arrive after the layer opened.
  if (modal && !modal_) {
    presses_.ReleaseAll();
    scene_.input().SetStick(0.0f);
  }
  modal_ = modal;
}

bool InputCore::MouseDown(glm::vec2 view) {
  // A mouse the game already holds is not offered to a layer: its release would go there and leave
  // the game's press held.
  if (presses_.MouseBusy()) return false;
  if (stack_.PointerDown(PointerId::Mouse(), Up(view), frame_)) return false;
  return presses_.MouseDown(view);
}

void InputCore::MouseMove(glm::vec2 view) {
  if (!stack_.PointerMove(PointerId::Mouse(), Up(view), frame_)) presses_.MouseMove(view);
}

bool InputCore::MouseUp(glm::vec2 view) {
  if (stack_.PointerUp(PointerId::Mouse(), Up(view), frame_)) return false;
  return presses_.MouseUp(view);
}

void InputCore::FingerDown(int64_t id, glm::vec2 view) {
  if (presses_.HasFinger(id)) return;
  if (!stack_.PointerDown(PointerId::Finger(id), Up(view), frame_)) presses_.FingerDown(id, view);
}

void InputCore::FingerMove(int64_t id, glm::vec2 view) {
  if (!stack_.PointerMove(PointerId::Finger(id), Up(view), frame_)) presses_.FingerMove(id, view);
}

void InputCore::FingerUp(int64_t id, glm::vec2 view) {
  if (!stack_.PointerUp(PointerId::Finger(id), Up(view), frame_)) presses_.FingerUp(id, view);
}

void InputCore::KeyDown(const std::string& name) {
  if (!stack_.KeyDown(name)) scene_.input().KeyDown(name);
}

void InputCore::KeyUp(const std::string& name) { scene_.input().KeyUp(name); }

void InputCore::Stick(float lean) { scene_.input().SetStick(stack_.Modal() ? 0.0f : lean); }

void InputCore::ReleaseAll() {
  stack_.ReleaseAll();
  presses_.ReleaseAll();
}

}  // namespace bm::overlay
