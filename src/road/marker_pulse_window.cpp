#include "road/marker_pulse_window.hpp"

#include <algorithm>

#include "platform/engine/game_object.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/engine/scene.hpp"
#include "vehicle/heart_pulse_script.hpp"

namespace bm {

void MarkerPulseWindow::Enlist(HeartPulseScript& pulse) {
  engine::GameObject* level = pulse.scene().FindWithTag("Level");
  auto* window = level ? level->GetComponent<MarkerPulseWindow>() : nullptr;
  if (window) window->Add(pulse);
}

void MarkerPulseWindow::Add(HeartPulseScript& pulse) {
  const float z = pulse.transform().position().z;
  // The road is laid out along +z, so a new marker nearly always goes last.
  auto at = std::upper_bound(markers_.begin(), markers_.end(), z, [](float v, const Marker& m) { return v < m.z; });
  markers_.insert(at, Marker{z, &pulse});
  // Markers are sorted by z and the window is a stretch of z, so the switched-on range just
  // grows or moves by one.
  if (z < fromZ_) {
    ++lo_;
    ++hi_;
    pulse.SetEnabled(false);
  } else if (z < toZ_) {
    ++hi_;
  } else {
    pulse.SetEnabled(false);
  }
}

void MarkerPulseWindow::Switch(size_t from, size_t to, bool on) {
  for (size_t i = from; i < to; ++i) {
    if (HeartPulseScript* pulse = markers_[i].pulse.get()) pulse->SetEnabled(on);
  }
}

size_t MarkerPulseWindow::FirstAtOrPast(size_t from, float v) const {
  // The window moves a little per step, so its last bound is a few markers from the new one at
  // most: walking from it reads those few instead of halving the list of every marker on the road
  // (a cache miss per halving on a long road). A jump (a new run, a teleport) is searched for.
  const size_t n = markers_.size();
  size_t i = std::min(from, n);
  for (int k = 0; k < 8; ++k) {
    if (i < n && markers_[i].z < v) {
      ++i;
    } else if (i > 0 && !(markers_[i - 1].z < v)) {
      --i;
    } else {
      return i;
    }
  }
  auto byZ = [](const Marker& m, float value) { return m.z < value; };
  return static_cast<size_t>(std::lower_bound(markers_.begin(), markers_.end(), v, byZ) - markers_.begin());
}

void MarkerPulseWindow::FixedUpdate() {
  if (markers_.empty()) return;
  engine::GameObject* eye = scene().FindWithTag("MainCamera");
  if (!eye) return;
  const auto* camera = eye->GetComponent<engine::Camera>();
  const float reach = (camera ? camera->farClip : 200.0f) + kMargin;
  const float z = eye->transform().position().z;
  const size_t lo = FirstAtOrPast(lo_, z - kMargin);
  const size_t hi = FirstAtOrPast(hi_, z + reach);
  // Off what left the window, on what entered it; the camera only moves a little per step.
  if (lo >= hi_ || hi <= lo_) {
    Switch(lo_, hi_, false);
    Switch(lo, hi, true);
  } else {
    Switch(lo_, std::min(lo, hi_), false);
    Switch(std::max(hi, lo_), hi_, false);
    Switch(lo, std::min(lo_, hi), true);
    Switch(std::max(hi_, lo), hi, true);
  }
  lo_ = lo;
  hi_ = hi;
  fromZ_ = z - kMargin;
  toZ_ = z + reach;
}

}  // namespace bm
