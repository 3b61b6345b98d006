#pragma once
// Chooses how sharp the 3D scene is drawn from how long frames take: a ladder of levels from
// multisampled at the full pixel ratio down to half the pixels each way. Slow frames step down at
// once; a long run of fast frames steps back up, but never to a level given up twice. The
// interface is drawn at the full pixel ratio whatever the level.
#include <cstddef>
#include <cstdint>

namespace bm::render {

struct ResolutionLevel {
  float scale;       // of the full drawable, each way
  bool multisample;  // only at full scale: a multisampled picture cannot be stretched
};

class DynamicResolution {
 public:
  static constexpr ResolutionLevel kLevels[] = {{1.0f, true},  {1.0f, false}, {0.85f, false},
                                                {0.7f, false}, {0.6f, false}, {0.5f, false}};
  static constexpr size_t kLevelCount = sizeof(kLevels) / sizeof(kLevels[0]);
  // A frame longer than this is a dropped one at 30 frames a second.
  static constexpr double kSlowFrameMs = 33.0;
  // Steps down when the smoothed frame time passes this (under 45 frames a second) ...
  static constexpr double kStepDownMs = 22.0;
  // ... or when this many of the last kWindow frames were slow.
  static constexpr int kSlowFramesToStepDown = 2;
  static constexpr int kWindow = 30;
  // Steps up after this many frames in a row under kStepUpMs.
  static constexpr int kFastFramesToStepUp = 600;
  static constexpr double kStepUpMs = 18.0;
  // Longer than this is a stall (loading, a hidden tab), not a measure of drawing.
  static constexpr double kStallMs = 250.0;

  // The time since the last frame.
  void AddFrame(double ms);
  size_t level() const { return level_; }
  const ResolutionLevel& current() const { return kLevels[level_]; }

 private:
  void Step(size_t to);

  size_t level_ = 0;
  double smoothed_ = 0.0;
  int sinceChange_ = 0;
  int fastRun_ = 0;
  uint32_t slowMask_ = 0;  // bit i: the frame i frames ago was slow
  int droppedFrom_[kLevelCount] = {};
};

}  // namespace bm::render
