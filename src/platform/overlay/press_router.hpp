#pragma once
// The rules that turn a mouse and fingers on the game's view into what the game reads, the same in
// the window and in the browser: the primary pointer (pixels from the view's bottom left, as a
// phone reports screen pixels), the touch count, and presses of on-screen buttons.
//
// A press that lands on an interactable button belongs to the button alone (it clicks when
// released over the same button) and never steers. Every finger that lands on a button presses
// it, whatever other fingers do; the others steer: the first of them moves the pointer, and when
// it lifts the next one down takes over, as on a phone. The mouse presses or drags one at a time.
//
// Positions come in the view's pixels, y down from its top left, as windows and pages give them.
#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

#include "platform/engine/object_ref.hpp"
#include "platform/engine/scene.hpp"
#include "platform/render/canvas_layout.hpp"
#include "platform/render/ui_renderer.hpp"

namespace bm::overlay {

class PressRouter {
 public:
  // Whether a mouse that is not dragging moves the game's pointer (a desktop pointer hovers; a
  // page reports only drags, so a hovering mouse never lands in a recording there).
  enum class Hover { MovesPointer, Ignored };

  PressRouter(engine::Scene& scene, Hover hover) : scene_(scene), layout_(scene), hover_(hover) {}

  // The view's size, with the game's canvas filling it.
  void SetViewSize(glm::vec2 size);
  // The view's size and where the game's canvas lies in it (view pixels, y up).
  void SetView(glm::vec2 size, const render::CanvasMapping& canvas);
  glm::vec2 viewSize() const { return viewSize_; }
  glm::vec2 ToGame(glm::vec2 view) const { return {view.x, viewSize_.y - view.y}; }

  // True when the press started a steering drag (a window captures the mouse then).
  bool MouseDown(glm::vec2 view);
  void MouseMove(glm::vec2 view);
  // True when the release ended a steering drag.
  bool MouseUp(glm::vec2 view);
  void FingerDown(int64_t id, glm::vec2 view);
  void FingerMove(int64_t id, glm::vec2 view);
  void FingerUp(int64_t id, glm::vec2 view);

  // Lets go of everything held (focus lost, a screen opening over the game): no stuck drags or
  // half-pressed buttons.
  void ReleaseAll();

  // A mouse press now would be ignored: the mouse holds a button or drags already.
  bool MouseBusy() const;
  bool HasFinger(int64_t id) const;

  render::PressState press() const;
  render::CanvasLayout& layout() { return layout_; }

 private:
  // A button held down by the mouse or by one finger.
  struct Press {
    bool mouse;
    int64_t finger;
    engine::ObjectRef button;
    bool over;
  };
  struct Finger {
    int64_t id;
    glm::vec2 view;
  };

  ui::Button* ButtonUnder(glm::vec2 view);
  bool BeginPress(bool mouse, int64_t finger, glm::vec2 view);
  Press* PressOf(bool mouse, int64_t finger);
  void MovePress(Press& press, glm::vec2 view);
  void EndPress(Press& press, glm::vec2 view);
  void UpdateTouches();

  engine::Scene& scene_;
  render::CanvasLayout layout_;
  Hover hover_;
  glm::vec2 viewSize_{540.0f, 960.0f};
  render::CanvasMapping canvas_ = render::CanvasMapping::Fill({540.0f, 960.0f});

  std::vector<Press> presses_;
  bool mouseDragging_ = false;
  std::vector<Finger> fingers_;  // steering fingers down, in the order they touched; the first steers
  bool fingerSteering_ = false;
};

}  // namespace bm::overlay
