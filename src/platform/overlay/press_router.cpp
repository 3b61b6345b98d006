/*
 * Sorts each pointer's down into a button press (presses_) or steering (mouseDragging_, fingers_),
 * a choice that lasts until its up or ReleaseAll. Button presses stay here and end in a click or
 * nothing; steering reaches the scene's input as one pointer and a touch count.
 */
#include "platform/overlay/press_router.hpp"

#include <algorithm>

#include "platform/engine/game_object.hpp"

namespace bm::overlay {

void PressRouter::SetViewSize(glm::vec2 size) {
  // A size of zero is raised to one pixel, so the mapping is not built from an empty view.
  const glm::vec2 view = glm::max(size, glm::vec2(1.0f));
  SetView(view, render::CanvasMapping::Fill(view));
}

void PressRouter::SetView(glm::vec2 size, const render::CanvasMapping& canvas) {
  viewSize_ = glm::max(size, glm::vec2(1.0f));
  canvas_ = canvas;
}

bool PressRouter::HasFinger(int64_t id) const {
  return std::any_of(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; }) ||
         std::any_of(presses_.begin(), presses_.end(), [id](const Press& p) { return !p.mouse && p.finger == id; });
}

bool PressRouter::MouseBusy() const {
  return mouseDragging_ || std::any_of(presses_.begin(), presses_.end(), [](const Press& p) { return p.mouse; });
}

render::PressState PressRouter::press() const {
  render::PressState s;
  for (const Press& p : presses_) {
    // A press whose object is gone is left out of what is drawn as pressed.
    if (engine::GameObject* o = p.button.get()) s.Add(o->id(), p.over);
  }
  return s;
}

ui::Button* PressRouter::ButtonUnder(glm::vec2 view) {
  // The layout of what is on screen now: an earlier event of this batch may have changed it.
  layout_.Update();
  // The flip to y up comes before the canvas mapping: in a view 960 high, y 100 from the top
  // becomes 860 from the bottom.
  return layout_.ButtonAt(canvas_.ToCanvas(ToGame(view)));
}

PressRouter::Press* PressRouter::PressOf(bool mouse, int64_t finger) {
  const auto it = std::find_if(presses_.begin(), presses_.end(),
                               [&](const Press& p) { return p.mouse == mouse && (mouse || p.finger == finger); });
  return it == presses_.end() ? nullptr : &*it;
}

bool PressRouter::BeginPress(bool mouse, int64_t finger, glm::vec2 view) {
  ui::Button* button = ButtonUnder(view);
  if (!button) return false;
  // Held by reference to the object, not as a Button pointer, because the object can go away
  // before the release; later steps check get() for null.
  presses_.push_back({mouse, finger, engine::ObjectRef(&button->gameObject()), true});
  return true;
}

void PressRouter::MovePress(Press& press, glm::vec2 view) {
  engine::GameObject* held = press.button.get();
  ui::Button* under = ButtonUnder(view);
  // Sliding off the button only clears over; the press lives on, and sliding back sets it again.
  press.over = held && under && &under->gameObject() == held;
}

void PressRouter::EndPress(Press& press, glm::vec2 view) {
  engine::GameObject* held = press.button.get();
  // held is read first, since press refers to an element this erase removes. The entry goes before
  // Click(), so whatever the click sets off finds the press already ended.
  presses_.erase(presses_.begin() + (&press - presses_.data()));
  ui::Button* under = held ? ButtonUnder(view) : nullptr;
  if (under && &under->gameObject() == held) under->Click();
}

void PressRouter::ReleaseAll() {
  presses_.clear();
  // One PointerUp covers both flags, because mouse and fingers drive the same pointer; with
  // neither set, none is sent.
  if (mouseDragging_ || fingerSteering_) scene_.input().PointerUp();
  mouseDragging_ = false;
  fingerSteering_ = false;
  fingers_.clear();
  scene_.input().SetTouches(0);
}

bool PressRouter::MouseDown(glm::vec2 view) {
  if (MouseBusy()) return false;
  if (BeginPress(true, 0, view)) return false;
  const glm::vec2 p = ToGame(view);
  scene_.input().PointerDown(p.x, p.y);
  mouseDragging_ = true;
  return true;
}

void PressRouter::MouseMove(glm::vec2 view) {
  if (Press* press = PressOf(true, 0)) {
    MovePress(*press, view);
    return;
  }
  // A hovering mouse would pull the pointer away from a steering finger, so with MovesPointer it
  // is ignored while one steers. With Ignored, only a drag moves the pointer.
  const bool moves = hover_ == Hover::MovesPointer ? !fingerSteering_ : mouseDragging_;
  if (moves) {
    const glm::vec2 p = ToGame(view);
    scene_.input().PointerMove(p.x, p.y);
  }
}

bool PressRouter::MouseUp(glm::vec2 view) {
  if (Press* press = PressOf(true, 0)) {
    EndPress(*press, view);
    return false;
  }
  if (!mouseDragging_) return false;
  const glm::vec2 p = ToGame(view);
  // The pointer goes to the release point first, so the game gets the final position even if no
  // move event reported it.
  scene_.input().PointerMove(p.x, p.y);
  scene_.input().PointerUp();
  mouseDragging_ = false;
  return true;
}

void PressRouter::FingerDown(int64_t id, glm::vec2 view) {
  if (HasFinger(id)) return;
  if (BeginPress(false, id, view)) return;
  // Listed even when it does not steer, since the touch count and the takeover in FingerUp both
  // read this list.
  fingers_.push_back({id, view});
  if (!fingerSteering_ && !mouseDragging_) {
    const glm::vec2 p = ToGame(view);
    scene_.input().PointerDown(p.x, p.y);
    fingerSteering_ = true;
  }
  UpdateTouches();
}

void PressRouter::FingerMove(int64_t id, glm::vec2 view) {
  if (Press* press = PressOf(false, id)) {
    MovePress(*press, view);
    return;
  }
  auto it = std::find_if(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; });
  if (it == fingers_.end()) return;
  // Kept for waiting fingers too: one that takes over starts from its latest position.
  it->view = view;
  if (it == fingers_.begin() && fingerSteering_) {
    const glm::vec2 p = ToGame(view);
    scene_.input().PointerMove(p.x, p.y);
  }
}

void PressRouter::FingerUp(int64_t id, glm::vec2 view) {
  if (Press* press = PressOf(false, id)) {
    EndPress(*press, view);
    return;
  }
  auto it = std::find_if(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; });
  if (it == fingers_.end()) return;
  // Read before the erase, after which the front is another finger.
  const bool primary = it == fingers_.begin();
  fingers_.erase(it);
  if (primary && fingerSteering_) {
    // With fingers 1 and 2 down, lifting 1 sends an up and then a down where 2 is now, so the
    // change is a new touch and not a drag across the screen. Lifting 2 first leaves the pointer
    // alone and only lowers the count from 2 to 1.
    scene_.input().PointerUp();
    fingerSteering_ = false;
    if (!fingers_.empty()) {
      const glm::vec2 p = ToGame(fingers_.front().view);
      scene_.input().PointerDown(p.x, p.y);
      fingerSteering_ = true;
    }
  }
  UpdateTouches();
}

// Fingers holding buttons are in presses_ and do not count as touches.
void PressRouter::UpdateTouches() { scene_.input().SetTouches(static_cast<int>(fingers_.size())); }

}  // namespace bm::overlay
