#include "platform/render/dynamic_resolution.hpp"

#include <bit>

namespace bm::render {

void DynamicResolution::AddFrame(double ms) {
  if (!(ms > 0.0) || ms > kStallMs) return;
  smoothed_ = sinceChange_ == 0 ? ms : smoothed_ + (ms - smoothed_) * 0.1;
  ++sinceChange_;
  slowMask_ = (slowMask_ << 1) | (ms > kSlowFrameMs ? 1u : 0u);
  if (kWindow < 32) slowMask_ &= (1u << kWindow) - 1u;
  fastRun_ = ms < kStepUpMs ? fastRun_ + 1 : 0;
  // A few frames at a new level before judging it: the first ones still pay for the change.
  if (sinceChange_ < 8) return;
  const bool tooSlow = smoothed_ > kStepDownMs || std::popcount(slowMask_) >= kSlowFramesToStepDown;
  if (tooSlow && level_ + 1 < kLevelCount) {
    ++droppedFrom_[level_];
    Step(level_ + 1);
  } else if (fastRun_ >= kFastFramesToStepUp && level_ > 0 && droppedFrom_[level_ - 1] < 2) {
    Step(level_ - 1);
  }
}

void DynamicResolution::Step(size_t to) {
  level_ = to;
  sinceChange_ = 0;
  fastRun_ = 0;
  slowMask_ = 0;
}

}  // namespace bm::render
