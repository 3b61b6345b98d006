#pragma once
// The rules that turn a mouse and fingers on the game's view into what the game reads, the same in
// the window and in the browser: the primary pointer (pixels from the view's bottom left, as a
// phone reports screen pixels), the touch count, and presses of on-screen buttons. A press that
// lands on an interactable button belongs to the button alone (it clicks when released over the
// same button) and never starts a steering drag. The first finger steers; when it lifts, the next
// finger down takes over, as on a phone.
//
// Positions come in the view's pixels, y down from its top left, as windows and pages give them.
#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

#include "platform/engine/scene.hpp"
#include "platform/render/canvas_layout.hpp"
#include "platform/render/ui_renderer.hpp"

namespace bm::render {

class PressRouter {
 public:
  // Whether a mouse that is not dragging moves the game's pointer (a desktop pointer hovers; a
  // page reports only drags, so a hovering mouse never lands in a recording there).
  enum class Hover { MovesPointer, Ignored };

  PressRouter(engine::Scene& scene, Hover hover) : scene_(scene), layout_(scene), hover_(hover) {}

  void SetViewSize(glm::vec2 size) { viewSize_ = glm::max(size, glm::vec2(1.0f)); }
  glm::vec2 viewSize() const { return viewSize_; }
  glm::vec2 ToGame(glm::vec2 view) const { return {view.x, viewSize_.y - view.y}; }

  // True when the press started a steering drag (a window captures the mouse then).
  bool MouseDown(glm::vec2 view);
  void MouseMove(glm::vec2 view);
  // True when the release ended a steering drag.
  bool MouseUp(glm::vec2 view);
  // `mayPress`: whether this finger may take a button (false while another screen holds a finger).
  void FingerDown(int64_t id, glm::vec2 view, bool mayPress = true);
  void FingerMove(int64_t id, glm::vec2 view);
  void FingerUp(int64_t id, glm::vec2 view);

  // Lets go of everything held (focus lost, a screen opening over the game): no stuck drags or
  // half-pressed buttons.
  void ReleaseAll();

  // A mouse press now would be ignored: a button is held or the mouse already drags.
  bool MouseBusy() const { return pressedButton_ || mouseDragging_; }
  // A finger down now would be the first one and could take a button.
  bool FirstFingerFree() const { return fingers_.empty() && !pressedButton_; }
  bool HasFinger(int64_t id) const;

  PressState press() const;
  CanvasLayout& layout() { return layout_; }

 private:
  struct Finger {
    int64_t id;
    glm::vec2 view;
  };

  ui::Button* ButtonUnder(glm::vec2 view);
  bool BeginPress(glm::vec2 view);
  void MovePress(glm::vec2 view);
  void EndPress(glm::vec2 view);
  void UpdateTouches();

  engine::Scene& scene_;
  CanvasLayout layout_;
  Hover hover_;
  glm::vec2 viewSize_{540.0f, 960.0f};

  // A press held on a button.
  engine::ObjectRef pressedButton_;
  bool pressOver_ = false;
  bool pressByFinger_ = false;
  int64_t pressFinger_ = 0;

  bool mouseDragging_ = false;
  std::vector<Finger> fingers_;  // down, in the order they touched; the first steers
  bool fingerSteering_ = false;
};

}  // namespace bm::render
