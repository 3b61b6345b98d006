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

// The child's part; its exit code says how far it got.
int PlayOneRun(int32_t level) {
  try {
    GameRig rig(RigOptions{.distanceLevel = level, .boostLevel = 1000000});
    rig.StartRun();
    CarController& car = rig.carController();
    int64_t revives = 0;
    for (int64_t n = 0; !car.gameEnded; ++n) {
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

void BM_PeakMemory(benchmark::State& state) {
  const auto level = static_cast<int32_t>(state.range(0));
  long peakKb = 0;
  for (auto _ : state) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
      state.SkipWithError("fork failed");
      return;
    }
    if (pid == 0) ::_exit(PlayOneRun(level));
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

}  // namespace
}  // namespace bm::bench

using namespace bm::bench;
BENCHMARK(BM_PeakMemory)->ArgName("level")->Arg(50)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
