#pragma once
// Input state as the game reads it: the primary pointer (mouse, or the first touch), the touch
// count, and keys. "Went down" is answered relative to the reader: a frame hook sees presses since
// the previous frame, a physics step sees presses since the previous physics step, so a press is
// never lost in a frame that runs no step.
//
// Keys and a gamepad's stick steer through a stand-in finger: it goes down in the middle of the
// screen, and from the next frame on it is held sideways of there, so the game answers them
// exactly as it answers that drag. The arrow keys and A/D push it fully; the stick as far as it
// leans. While a real pointer is held the stand-in keeps off it, until its keys and the stick are
// let go.
#include <cstdint>
#include <string>
#include <unordered_map>

namespace bm::engine {

enum class TouchPhase { None, Began, Moved, Stationary, Ended };

class Input {
 public:
  // Queries.
  float pointerX() const { return pointerX_; }
  float pointerY() const { return pointerY_; }
  bool GetMouseButton() const { return buttonHeld_; }
  bool GetMouseButtonDown() const;
  int touchCount() const { return touchCount_; }
  TouchPhase firstTouchPhase() const;
  bool GetKeyDown(const std::string& key) const;
  bool GetKey(const std::string& key) const;
  // Clears everything held and every pending press.
  void ResetInputAxes();

  // Feeding, from the desktop front end or the scenario runner.
  void PointerDown(float x, float y = 0.0f);
  void PointerMove(float x, float y = 0.0f);
  void PointerUp();
  void SetTouches(int count);
  void KeyDown(const std::string& key);
  void KeyUp(const std::string& key);
  // A gamepad's stick sideways, -1 (left) to 1 (right); a lean inside the dead zone counts as 0.
  void SetStick(float x);
  float stick() const { return stick_; }

  // Pixels the stand-in finger is held from the middle at full lean.
  static constexpr float kStandInReach = 90.0f;
  static constexpr float kStickDeadZone = 0.2f;

  // Clock, from the scene: which reader is asking and how many frames/steps are done.
  void BeginStep() { inStep_ = true; }
  void EndStep() {
    inStep_ = false;
    ++stepsDone_;
  }
  void EndFrame() {
    ++framesDone_;
    UpdateStandIn(true);
  }

 private:
  struct Stamp {
    int64_t frames = -1;
    int64_t steps = -1;
  };
  bool WentDown(const Stamp& s) const;
  Stamp Now() const { return {framesDone_, stepsDone_}; }

  // The pointer goes down at (x, y); a press already held stays one press.
  void Press(float x, float y);

  enum class StandIn { Off, Down, Held };
  bool SteerHeld() const;
  float SteerLean() const;
  // Moves the stand-in finger after a change of its keys or stick, or at the end of a frame.
  void UpdateStandIn(bool frameEnded);

  float pointerX_ = 0.0f;
  float pointerY_ = 0.0f;
  bool buttonHeld_ = false;
  Stamp buttonDown_;
  int touchCount_ = 0;
  Stamp touchBegan_;
  std::unordered_map<std::string, bool> keysHeld_;
  std::unordered_map<std::string, Stamp> keysDown_;
  float stick_ = 0.0f;
  StandIn standIn_ = StandIn::Off;
  bool standInWaits_ = false;  // a real pointer took over: wait until the keys and stick are let go
  bool inStep_ = false;
  int64_t framesDone_ = 0;
  int64_t stepsDone_ = 0;
};

}  // namespace bm::engine
