// The desktop renderer's frame on the real scene while a car cruises the road
// (GameRig::StartCruise), and the heap allocations of a whole desktop frame: events, the game
// frame and the draw.
// Without a display every benchmark here is skipped with the reason.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "platform/desktop/front_end.hpp"
#include "support/alloc_counter.hpp"
#include "support/game_rig.hpp"

namespace bm::bench {
namespace {

struct Drawn {
  explicit Drawn(int32_t level) : rig(RigOptions{.distanceLevel = level}) {
    desktop::FrontEndOptions options;
    options.hidden = true;
    options.vsync = false;
    options.sound = false;
    front = desktop::FrontEnd::Open(rig.scene(), options, &why);
    if (!front) return;
    from = rig.StartCruise();
    // One lap of the stretch first: every mesh on it is uploaded and the buffers reach their
    // working size before anything is counted.
    Restart();
    for (int i = 0; i < 100000 && !rig.PastStretch(from); ++i) Frame();
    Restart();
  }
  // Back at the start of the stretch; two seconds of frames let the renderer's index, mesh
  // uploads and buffers settle.
  void Restart() {
    rig.PutCarAt(from);
    for (int i = 0; i < 120; ++i) Frame();
  }
  void Frame() {
    front->PumpEvents();
    rig.Frames(1);
    front->Draw();
  }

  GameRig rig;
  std::string why;
  std::unique_ptr<desktop::FrontEnd> front;
  float from = 0.0f;
};

// One desktop frame after another while the car cruises: the time is the draw alone (the 3D scene
// through the index, the canvas, the overlays, the present); the heap allocations are counted over
// the whole frame (events, the game frame and the draw).
void BM_RenderedFrame(benchmark::State& state) {
  Drawn d(static_cast<int32_t>(state.range(0)));
  if (!d.front) {
    state.SkipWithError(("no display: " + d.why).c_str());
    return;
  }
  uint64_t allocations = 0;
  int64_t measured = 0;
  for (auto _ : state) {
    AllocationWindow window;
    d.front->PumpEvents();
    d.rig.Frames(1);
    const auto start = std::chrono::steady_clock::now();
    d.front->Draw();
    const auto end = std::chrono::steady_clock::now();
    allocations += window.count();
    ++measured;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (d.rig.PastStretch(d.from)) d.Restart();
  }
  state.counters["objects"] = static_cast<double>(d.rig.scene().objectCount());
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(measured, 1));
  state.counters["allocs"] = static_cast<double>(allocations);
  state.counters["frames"] = static_cast<double>(measured);
}

}  // namespace
}  // namespace bm::bench

using namespace bm::bench;
// Software rendering is slow: a fixed number of frames keeps the run short.
BENCHMARK(BM_RenderedFrame)->ArgName("level")->Arg(50)->Arg(10000)->Iterations(120)->Unit(benchmark::kMillisecond)->UseManualTime();
