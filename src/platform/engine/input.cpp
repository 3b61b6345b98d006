#include "platform/engine/input.hpp"

#include "platform/engine/input_tape.hpp"

namespace bm::engine {

bool Input::WentDown(const Stamp& s) const {
  if (s.frames < 0) return false;
  // A press stamped with the clock before the current frame/step began belongs to it.
  return inStep_ ? s.steps == stepsDone_ : s.frames == framesDone_;
}

bool Input::GetMouseButtonDown() const { return WentDown(buttonDown_); }

TouchPhase Input::firstTouchPhase() const {
  if (touchCount_ <= 0) return TouchPhase::None;
  return WentDown(touchBegan_) ? TouchPhase::Began : TouchPhase::Stationary;
}

bool Input::GetKeyDown(const std::string& key) const {
  auto it = keysDown_.find(key);
  return it != keysDown_.end() && WentDown(it->second);
}

bool Input::GetKey(const std::string& key) const {
  auto it = keysHeld_.find(key);
  return it != keysHeld_.end() && it->second;
}

void Input::ResetInputAxes() {
  buttonHeld_ = false;
  buttonDown_ = {};
  touchBegan_ = {};
  keysHeld_.clear();
  keysDown_.clear();
}

void Input::PointerDown(float x, float y) {
  InputTape::Record(TapeEvent::Point(TapeKind::PointerDown, x, y));
  pointerX_ = x;
  pointerY_ = y;
  if (!buttonHeld_) buttonDown_ = Now();
  buttonHeld_ = true;
}

void Input::PointerMove(float x, float y) {
  InputTape::Record(TapeEvent::Point(TapeKind::PointerMove, x, y));
  pointerX_ = x;
  pointerY_ = y;
}

void Input::PointerUp() {
  InputTape::Record(TapeEvent::Plain(TapeKind::PointerUp));
  buttonHeld_ = false;
}

void Input::SetTouches(int count) {
  InputTape::Record(TapeEvent::Number(TapeKind::Touches, count));
  if (count < 0) count = 0;
  if (touchCount_ == 0 && count > 0) touchBegan_ = Now();
  touchCount_ = count;
}

void Input::KeyDown(const std::string& key) {
  InputTape::Record(TapeEvent::Word(TapeKind::KeyDown, key));
  if (!GetKey(key)) keysDown_[key] = Now();
  keysHeld_[key] = true;
}

void Input::KeyUp(const std::string& key) {
  InputTape::Record(TapeEvent::Word(TapeKind::KeyUp, key));
  keysHeld_[key] = false;
}

}  // namespace bm::engine
