#pragma once
// Rarity markers pulse only where they can be seen. A road holds a marker for every rare prop
// along its whole length; left running, their pulses would make every physics step cost more the
// longer the road. Each marker's pulse starts switched off and this window, on the "Level"
// object, switches on the ones within sight of the main camera and off again behind it. A pulse
// that comes into view resumes from the scale it had, which no one can tell from a running one.
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"

namespace bm {

class HeartPulseScript;

class MarkerPulseWindow : public engine::Component {
  BM_COMPONENT(MarkerPulseWindow)
 public:
  // Road units behind the camera and beyond its far clip that still pulse.
  static constexpr float kMargin = 20.0f;

  // Hands a marker's pulse to the window of the scene's "Level" object; without one the pulse
  // simply keeps running.
  static void Enlist(HeartPulseScript& pulse);

  // Every physics step, before the pulses of the step run.
  void FixedUpdate() override;

  size_t enlisted() const { return markers_.size(); }
  size_t pulsing() const { return hi_ - lo_; }

 private:
  struct Marker {
    float z;
    engine::Ref<HeartPulseScript> pulse;
  };
  void Add(HeartPulseScript& pulse);
  void Switch(size_t from, size_t to, bool on);
  // The first marker whose z is not below v (as std::lower_bound finds it), looked for from
  // index `from` outwards.
  size_t FirstAtOrPast(size_t from, float v) const;

  std::vector<Marker> markers_;  // by z
  size_t lo_ = 0;                // markers_[lo_, hi_) are switched on
  size_t hi_ = 0;
  float fromZ_ = 0.0f;  // the window of the last step: [fromZ_, toZ_)
  float toZ_ = 0.0f;
};

}  // namespace bm
