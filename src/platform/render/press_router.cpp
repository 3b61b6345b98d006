/*
 * Turns mouse and finger events into button presses, pointer calls and a touch count on the
 * scene's input. Two kinds of hold are kept apart: a press, stored in pressedButton_ with
 * pressByFinger_ telling whose it is, and a drag, flagged by mouseDragging_ or fingerSteering_. A
 * down event that may take a button tries BeginPress before it opens a drag, and move and up
 * events serve their own held press first. A finger that takes a button is not put in fingers_, so
 * it neither steers nor counts as a touch.
 */
#include "platform/render/press_router.hpp"

#include <algorithm>

#include "platform/engine/game_object.hpp"

namespace bm::render {

bool PressRouter::HasFinger(int64_t id) const {
  return std::any_of(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; });
}

PressState PressRouter::press() const {
  PressState s;
  if (engine::GameObject* o = pressedButton_.get()) {
    s.button = o->id();
    s.held = true;
    s.over = pressOver_;
  }
  return s;
}

ui::Button* PressRouter::ButtonUnder(glm::vec2 view) {
  // The layout of what is on screen now: an earlier event of this batch may have changed it.
  layout_.Update();
  // ToGame flips y first: in a view 960 high, y 100 becomes 860, which the canvas mapping then
  // converts.
  return layout_.ButtonAt(CanvasMapping::Fill(viewSize_).ToCanvas(ToGame(view)));
}

bool PressRouter::BeginPress(glm::vec2 view) {
  ui::Button* button = ButtonUnder(view);
  if (!button) return false;
  pressedButton_ = &button->gameObject();
  pressOver_ = true;
  return true;
}

void PressRouter::MovePress(glm::vec2 view) {
  engine::GameObject* held = pressedButton_.get();
  ui::Button* under = ButtonUnder(view);
  // Sliding off the button keeps the press and only clears pressOver_; sliding back sets it again.
  pressOver_ = held && under && &under->gameObject() == held;
}

void PressRouter::EndPress(glm::vec2 view) {
  engine::GameObject* held = pressedButton_.get();
  ui::Button* under = held ? ButtonUnder(view) : nullptr;
  // Cleared before Click, so code run by the click finds no press held.
  pressedButton_ = nullptr;
  pressOver_ = false;
  if (under && &under->gameObject() == held) under->Click();
}

// Gives up a held button without a Click. Later up events for the dropped fingers find no entry in
// fingers_ and do nothing.
void PressRouter::ReleaseAll() {
  pressedButton_ = nullptr;
  pressOver_ = false;
  pressByFinger_ = false;
  if (mouseDragging_ || fingerSteering_) scene_.input().PointerUp();
  mouseDragging_ = false;
  fingerSteering_ = false;
  fingers_.clear();
  scene_.input().SetTouches(0);
}

bool PressRouter::MouseDown(glm::vec2 view) {
  if (MouseBusy()) return false;
  if (BeginPress(view)) return false;
  const glm::vec2 p = ToGame(view);
  scene_.input().PointerDown(p.x, p.y);
  mouseDragging_ = true;
  return true;
}

void PressRouter::MouseMove(glm::vec2 view) {
  if (pressedButton_ && !pressByFinger_) {
    MovePress(view);
    return;
  }
  // With MovesPointer the mouse moves the pointer even without a drag but yields to a steering
  // finger; with Ignored it needs its own drag.
  const bool moves = hover_ == Hover::MovesPointer ? !fingerSteering_ : mouseDragging_;
  if (moves) {
    const glm::vec2 p = ToGame(view);
    scene_.input().PointerMove(p.x, p.y);
  }
}

bool PressRouter::MouseUp(glm::vec2 view) {
  if (pressedButton_ && !pressByFinger_) {
    EndPress(view);
    return false;
  }
  if (!mouseDragging_) return false;
  const glm::vec2 p = ToGame(view);
  scene_.input().PointerMove(p.x, p.y);
  scene_.input().PointerUp();
  mouseDragging_ = false;
  return true;
}

void PressRouter::FingerDown(int64_t id, glm::vec2 view, bool mayPress) {
  if (HasFinger(id)) return;
  const bool first = mayPress && FirstFingerFree();
  if (first && BeginPress(view)) {
    pressByFinger_ = true;
    pressFinger_ = id;
    return;
  }
  fingers_.push_back({id, view});
  if (!fingerSteering_ && !mouseDragging_) {
    const glm::vec2 p = ToGame(view);
    scene_.input().PointerDown(p.x, p.y);
    fingerSteering_ = true;
  }
  UpdateTouches();
}

void PressRouter::FingerMove(int64_t id, glm::vec2 view) {
  if (pressByFinger_ && id == pressFinger_) {
    MovePress(view);
    return;
  }
  auto it = std::find_if(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; });
  if (it == fingers_.end()) return;
  // Stored for waiting fingers too, because FingerUp opens the next drag at this position.
  it->view = view;
  if (it == fingers_.begin() && fingerSteering_) {
    const glm::vec2 p = ToGame(view);
    scene_.input().PointerMove(p.x, p.y);
  }
}

void PressRouter::FingerUp(int64_t id, glm::vec2 view) {
  if (pressByFinger_ && id == pressFinger_) {
    pressByFinger_ = false;
    EndPress(view);
    return;
  }
  auto it = std::find_if(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; });
  if (it == fingers_.end()) return;
  const bool primary = it == fingers_.begin();
  fingers_.erase(it);
  if (primary && fingerSteering_) {
    scene_.input().PointerUp();
    fingerSteering_ = false;
    // The takeover is a fresh drag: with fingers 7 and 9 down, lifting 7 sends PointerUp,
    // PointerDown at 9's last position, then a touch count of 1.
    if (!fingers_.empty()) {
      const glm::vec2 p = ToGame(fingers_.front().view);
      scene_.input().PointerDown(p.x, p.y);
      fingerSteering_ = true;
    }
  }
  UpdateTouches();
}

void PressRouter::UpdateTouches() { scene_.input().SetTouches(static_cast<int>(fingers_.size())); }

}  // namespace bm::render
