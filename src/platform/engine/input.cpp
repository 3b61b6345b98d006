#include "platform/engine/input.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/engine/input_tape.hpp"
#include "platform/engine/renderers.hpp"

namespace bm::engine {
namespace {

struct SteerKey {
  const char* name;
  float lean;
};
constexpr std::array<SteerKey, 4> kSteerKeys{{{"left", -1.0f}, {"a", -1.0f}, {"right", 1.0f}, {"d", 1.0f}}};

}  // namespace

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
  stick_ = 0.0f;
  standIn_ = StandIn::Off;
  standInWaits_ = false;
}

void Input::PointerDown(float x, float y) {
  InputTape::Record(TapeEvent::Point(TapeKind::PointerDown, x, y));
  if (standIn_ != StandIn::Off) {
    // A real press takes the pointer from the stand-in: a new drag from where it lands.
    standIn_ = StandIn::Off;
    standInWaits_ = true;
    buttonHeld_ = false;
  }
  Press(x, y);
}

void Input::PointerMove(float x, float y) {
  InputTape::Record(TapeEvent::Point(TapeKind::PointerMove, x, y));
  if (standIn_ != StandIn::Off) return;  // a hovering mouse must not move the held stand-in
  pointerX_ = x;
  pointerY_ = y;
}

void Input::PointerUp() {
  InputTape::Record(TapeEvent::Plain(TapeKind::PointerUp));
  if (standIn_ == StandIn::Off) buttonHeld_ = false;
}

void Input::Press(float x, float y) {
  pointerX_ = x;
  pointerY_ = y;
  if (!buttonHeld_) buttonDown_ = Now();
  buttonHeld_ = true;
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
  UpdateStandIn(false);
}

void Input::KeyUp(const std::string& key) {
  InputTape::Record(TapeEvent::Word(TapeKind::KeyUp, key));
  keysHeld_[key] = false;
  UpdateStandIn(false);
}

void Input::SetStick(float x) {
  if (!std::isfinite(x) || std::fabs(x) < kStickDeadZone) x = 0.0f;
  x = std::clamp(x, -1.0f, 1.0f);
  InputTape::Record(TapeEvent::Point(TapeKind::Stick, x, 0.0f));
  stick_ = x;
  UpdateStandIn(false);
}

bool Input::SteerHeld() const {
  if (stick_ != 0.0f) return true;
  return std::any_of(kSteerKeys.begin(), kSteerKeys.end(), [this](const SteerKey& k) { return GetKey(k.name); });
}

float Input::SteerLean() const {
  float lean = stick_;
  for (const SteerKey& k : kSteerKeys) {
    if (GetKey(k.name)) lean += k.lean;
  }
  return std::clamp(lean, -1.0f, 1.0f);
}

void Input::UpdateStandIn(bool frameEnded) {
  if (!SteerHeld()) {
    if (standIn_ != StandIn::Off) buttonHeld_ = false;
    standIn_ = StandIn::Off;
    standInWaits_ = false;
    return;
  }
  if (standInWaits_) return;
  const float middleX = static_cast<float>(Screen::width) * 0.5f;
  const float middleY = static_cast<float>(Screen::height) * 0.5f;
  switch (standIn_) {
    case StandIn::Off:
      if (buttonHeld_) {
        standInWaits_ = true;  // a real drag holds the pointer
        return;
      }
      // Not taped: the keys and the stick are, and playing them back puts the finger down again.
      Press(middleX, middleY);
      standIn_ = StandIn::Down;
      return;
    case StandIn::Down:
      // The frame of the press sees the finger where it landed, as with a real drag.
      if (!frameEnded) return;
      standIn_ = StandIn::Held;
      break;
    case StandIn::Held: break;
  }
  pointerX_ = middleX + SteerLean() * kStandInReach;
  pointerY_ = middleY;
}

}  // namespace bm::engine
