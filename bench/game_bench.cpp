// The game's own costs, headless on the real scene: laying out the road, a physics step of a
// cruising car, the heap allocations of a step and of a frame once a run is under way, and a whole
// run played to the end screen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/engine/random.hpp"
#include "platform/engine/scene.hpp"
#include "road/level_generator.hpp"
#include "road/marker_pulse_window.hpp"
#include "support/alloc_counter.hpp"
#include "support/game_rig.hpp"
#include "vehicle/car_controller.hpp"

namespace bm::bench {
namespace {

// A cruising car (GameRig::StartCruise); each lap starts after 30 steps that let the car settle,
// so the long sweep of the jump is not measured.
struct Cruise {
  explicit Cruise(int32_t level) : rig(RigOptions{.distanceLevel = level}), from(rig.StartCruise()) {
    // One lap of the stretch first: buffers reach their working size and the ad network's
    // start-up loads finish before anything is counted.
    Restart();
    for (int i = 0; i < 100000 && !rig.PastStretch(from); ++i) rig.Steps(1);
    Restart();
  }
  void Restart() {
    rig.PutCarAt(from);
    rig.Steps(30);
  }
  // The car found once: looking it up by name every step would time the harness too.
  bool PastStretch() const { return car.transform().position().z >= from + GameRig::kCruiseStretch; }

  GameRig rig;
  float from;
  engine::GameObject& car = rig.car();
};

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Times `advance` over and over while the car cruises (each restart untimed) and counts the heap
// allocations made inside it, as allocs_per_<unit>. Each lap of the stretch is the same work (the
// same road, the same drive), so its CPU time is also kept per lap: fastest_lap_us_per_<unit> is
// the fastest complete lap's, per step or frame. A lap takes a fraction of a millisecond, shorter
// than the swings of a shared machine (on a loaded one the same work read 0.47 or 0.72 us a step
// from one half second to the next), and a lap holds several game seconds, so whatever runs once
// a second is in every lap.
template <class Advance>
void TimeCruising(benchmark::State& state, Cruise& cruise, const std::string& unit, Advance advance) {
  uint64_t allocations = 0;
  int64_t measured = 0;
  double fastestLap = std::numeric_limits<double>::infinity();
  int64_t lapSteps = 0;
  double lapStart = ThreadCpuSeconds();
  for (auto _ : state) {
    AllocationWindow window;
    advance();
    allocations += window.count();
    ++measured;
    ++lapSteps;
    if (cruise.PastStretch()) {
      fastestLap = std::min(fastestLap, (ThreadCpuSeconds() - lapStart) / static_cast<double>(lapSteps));
      state.PauseTiming();
      cruise.Restart();
      state.ResumeTiming();
      lapSteps = 0;
      lapStart = ThreadCpuSeconds();
    }
  }
  state.counters["allocs_per_" + unit] =
      static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(measured, 1));
  state.counters["allocs"] = static_cast<double>(allocations);
  state.counters[unit + "s"] = static_cast<double>(measured);
  if (std::isfinite(fastestLap)) state.counters["fastest_lap_us_per_" + unit] = fastestLap * 1e6;
}

// The pass after a fresh menu, on the same road each time: the shared random sequence starts
// from the rig's seed again before Play, so every pass lays the same tiles and props, and one
// untimed pass first leaves the heap and the pools as every timed pass finds them (the state the
// teardown of that same road leaves behind).
void BM_RoadGeneration(benchmark::State& state) {
  const RigOptions options{.distanceLevel = static_cast<int32_t>(state.range(0))};
  GameRig rig(options);
  auto freshMenu = [&] {
    rig.BackToMenu();
    engine::Random::Shared().Seed(options.seed);
  };
  freshMenu();
  rig.PressPlay();
  rig.generator().Start();
  int64_t tiles = 0;
  size_t objects = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    freshMenu();
    const size_t before = rig.scene().objectCount();
    rig.PressPlay();
    LevelGenerator& generator = rig.generator();
    state.ResumeTiming();
    // The start hook of "Level": the whole pass, every spawner and every prop's creation hook.
    const uint64_t allocationsBefore = ThreadAllocations();
    generator.Start();
    const uint64_t passAllocations = ThreadAllocations() - allocationsBefore;
    state.PauseTiming();
    allocations = passAllocations;
    tiles = generator.tilesPlaced();
    objects = rig.scene().objectCount() - before;
    state.ResumeTiming();
  }
  state.counters["tiles"] = static_cast<double>(tiles);
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["allocs_per_object"] = objects ? static_cast<double>(allocations) / static_cast<double>(objects) : 0.0;
}

// One physics step: a frame of exactly 0.02 s runs one step (hooks, moves, trigger detection)
// and then the frame's updates.
void BM_PhysicsStep(benchmark::State& state) {
  Cruise cruise(static_cast<int32_t>(state.range(0)));
  TimeCruising(state, cruise, "step", [&] { cruise.rig.Steps(1); });
  state.counters["objects"] = static_cast<double>(cruise.rig.scene().objectCount());
  // The rarity markers in sight pulse every step: how many there are is the road's content, and
  // the one part of a step that differs between levels by design. Their mean over one more lap,
  // untimed.
  if (auto* window = cruise.rig.generator().gameObject().GetComponent<MarkerPulseWindow>()) {
    cruise.Restart();
    double pulsing = 0.0;
    int64_t steps = 0;
    for (; steps < 100000 && !cruise.PastStretch(); ++steps) {
      cruise.rig.Steps(1);
      pulsing += static_cast<double>(window->pulsing());
    }
    state.counters["pulsing"] = steps ? pulsing / static_cast<double>(steps) : 0.0;
  }
}

// One headless frame of 1/60 s (none or one physics step, as the clock falls).
void BM_HeadlessFrame(benchmark::State& state) {
  Cruise cruise(static_cast<int32_t>(state.range(0)));
  TimeCruising(state, cruise, "frame", [&] { cruise.rig.Frames(1); });
}

// A whole run from Play to the end of the road, played by the bot of support/game_rig: it keeps
// boosting, so its boost box clears obstacles and roadblocks while its body smashes the props, and
// a crash in the moment between two boosts is revived at once. Every kind of contact of a run
// happens and the car reaches the end screen.
void BM_WholeRun(benchmark::State& state) {
  GameRig rig(RigOptions{.distanceLevel = static_cast<int32_t>(state.range(0)), .boostLevel = 1000000});
  double gameSeconds = 0.0;
  int64_t frames = 0;
  int64_t revives = 0;
  for (auto _ : state) {
    revives = 0;
    state.PauseTiming();
    rig.BackToMenu();
    state.ResumeTiming();
    const double start = rig.scene().time().time;
    rig.StartRun();
    CarController& car = rig.carController();
    int64_t n = 0;
    while (!car.gameEnded) {
      Drive(rig, car, revives);
      rig.Frames(1);
      if (++n > 60 * 60 * 30) {
        throw std::runtime_error("the run never ended: car at z " + std::to_string(rig.car().transform().position().z) +
                                 " of " + std::to_string(car.endGameZPos) + ", speed " +
                                 std::to_string(car.driveSpeed) + (car.canDrive ? ", can drive" : ", stopped"));
      }
    }
    gameSeconds = rig.scene().time().time - start;
    frames = n + 1;
  }
  state.counters["game_seconds"] = gameSeconds;
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["revives"] = static_cast<double>(revives);
}

}  // namespace
}  // namespace bm::bench

using namespace bm::bench;
// Generation's own repetitions, whatever the command line asks: its figure is their median.
BENCHMARK(BM_RoadGeneration)
    ->ArgName("level")
    ->Arg(50)
    ->Arg(300)
    ->Arg(2000)
    ->Arg(10000)
    ->Repetitions(7)
    ->Unit(benchmark::kMillisecond);
// 499850: the longest road, 100,000 middle tiles (a few seconds a repetition).
BENCHMARK(BM_RoadGeneration)->ArgName("level")->Arg(499850)->Repetitions(5)->Unit(benchmark::kMillisecond);
// The two levels take turns, one repetition each, seven times over, whatever the command line
// asks: the machine's swings (the others' load on the shared cache and memory) then fall on both
// levels alike instead of on whichever ran during a busy second, and the table compares the
// fastest turn of each.
BENCHMARK(BM_PhysicsStep)
    ->ArgName("level")
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (int turn = 0; turn < 7; ++turn) b->Arg(50)->Arg(10000);
    })
    ->Repetitions(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeadlessFrame)->ArgName("level")->Arg(50)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeRun)->ArgName("level")->Arg(50)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
