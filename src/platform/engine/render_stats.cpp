/*
 * One mutex guards the latest figures, and readers get a copy, so a frame published meanwhile
 * cannot change what they hold.
 */
#include "platform/engine/render_stats.hpp"

#include <mutex>

namespace bm::engine {
namespace {

std::mutex gMutex;
std::optional<RenderStats> gLast;

}  // namespace

void PublishRenderStats(const RenderStats& stats) {
  std::lock_guard lock(gMutex);
  gLast = stats;
}

std::optional<RenderStats> LastRenderStats() {
  std::lock_guard lock(gMutex);
  return gLast;
}

void ClearRenderStats() {
  std::lock_guard lock(gMutex);
  gLast.reset();
}

}  // namespace bm::engine
