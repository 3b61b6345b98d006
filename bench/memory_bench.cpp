// Peak memory of a headless run: a child process builds the game, lays out the road and plays the
// whole run (the boosting bot of support/game_rig); the parent reads the child's resident-set peak.
// The parent never builds the game itself, so the child starts from a clean process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "support/game_rig.hpp"
#include "vehicle/car_controller.hpp"

namespace bm::bench {
namespace {

// The child's part; its exit code says how far it got. With `frames` > 0 it drives only that
// many frames (the longest road takes hours of game time to the end).
int PlayOneRun(int32_t level, int64_t frames = 0) {
  try {
    GameRig rig(RigOptions{.distanceLevel = level, .boostLevel = 1000000});
    rig.StartRun();
    CarController& car = rig.carController();
    int64_t revives = 0;
    for (int64_t n = 0; !car.gameEnded; ++n) {
      if (frames > 0 && n >= frames) return 0;
      if (n > 60 * 60 * 60) return 3;
      Drive(rig, car, revives);
      rig.Frames(1);
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "memory_bench child: %s\n", e.what());
    return 2;
  }
}

void PeakMemory(benchmark::State& state, int64_t frames) {
  const auto level = static_cast<int32_t>(state.range(0));
  long peakKb = 0;
  for (auto _ : state) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
      state.SkipWithError("fork failed");
      return;
    }
    if (pid == 0) ::_exit(PlayOneRun(level, frames));
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the child run failed");
      return;
    }
    peakKb = usage.ru_maxrss;
  }
  state.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024.0;
}

void BM_PeakMemory(benchmark::State& state) { PeakMemory(state, 0); }
// The longest road: laid out, then 10 seconds of the run.
void BM_PeakMemoryRoad(benchmark::State& state) { PeakMemory(state, 600); }

}  // namespace
}  // namespace bm::bench

using namespace bm::bench;
BENCHMARK(BM_PeakMemory)
    ->ArgName("level")
    ->Arg(50)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PeakMemoryRoad)
    ->ArgName("level")
    ->Arg(499850)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
