// The game as a program: start-up to the first menu frame (headless, and in a window beside the
// floor program that only opens a window and shows one frame), `--help` as the cost of starting
// the process at all, and an autoplay session of the bot. Each figure is a child process of the
// game's own binary on a fresh data folder (in /dev/shm where there is one, so disk flushes do
// not count); an iteration takes the fastest of a few starts, the one least disturbed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Child {
  int status = -1;
  double wallSeconds = 0.0;
  double cpuSeconds = 0.0;
  std::string out;
};

// Runs argv with stdout in a file and stderr to /dev/null.
std::optional<Child> Spawn(const std::vector<std::string>& args, const fs::path& outFile) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::nullopt;
  Child c;
  rusage usage{};
  if (::wait4(pid, &c.status, 0, &usage) != pid) return std::nullopt;
  c.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  c.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::ifstream in(outFile);
  std::stringstream text;
  text << in.rdbuf();
  c.out = text.str();
  return c;
}

// A fresh folder for one child's data, removed afterwards.
struct Folder {
  fs::path path;
  Folder() {
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "bm-process-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

fs::path FirstFrameScript(const fs::path& folder) {
  const fs::path script = folder / "first_frame.scenario";
  std::ofstream(script) << "# the first menu frame, then the end\nframes 1\nquit\n";
  return script;
}

bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

// Times `args` kFastestOf times per iteration (each on a fresh data folder made by `prepare`),
// and reports the fastest start as the iteration's time.
template <class Prepare>
void TimeStarts(benchmark::State& state, Prepare prepare) {
  constexpr int kFastestOf = 5;
  double cpu = 0.0;
  for (auto _ : state) {
    double best = 1e30;
    for (int i = 0; i < kFastestOf; ++i) {
      Folder folder;
      const std::vector<std::string> args = prepare(folder.path);
      const std::optional<Child> c = Spawn(args, folder.path / "out.txt");
      if (!c || !WIFEXITED(c->status) || WEXITSTATUS(c->status) != 0) {
        state.SkipWithError(("the child failed: " + args[0] + " " + (args.size() > 1 ? args[1] : "")).c_str());
        return;
      }
      if (c->wallSeconds < best) {
        best = c->wallSeconds;
        cpu = c->cpuSeconds;
      }
    }
    state.SetIterationTime(best);
  }
  state.counters["cpu_ms"] = cpu * 1000.0;
}

void BM_StartHelp(benchmark::State& state) {
  TimeStarts(state, [](const fs::path&) { return std::vector<std::string>{BM_GAME_EXE, "--help"}; });
}

void BM_StartHeadless(benchmark::State& state) {
  TimeStarts(state, [](const fs::path& folder) {
    return std::vector<std::string>{BM_GAME_EXE,  "--headless",
                                    "--script",   FirstFrameScript(folder).string(),
                                    "--data-dir", (folder / "data").string()};
  });
}

void BM_StartWindowed(benchmark::State& state) {
  if (!HasDisplay()) {
    state.SkipWithError("no display");
    return;
  }
  TimeStarts(state, [](const fs::path& folder) {
    return std::vector<std::string>{BM_GAME_EXE, "--script", FirstFrameScript(folder).string(), "--data-dir",
                                    (folder / "data").string()};
  });
}

void BM_WindowFloor(benchmark::State& state) {
  if (!HasDisplay()) {
    state.SkipWithError("no display");
    return;
  }
  TimeStarts(state, [](const fs::path&) { return std::vector<std::string>{BM_WINDOW_FLOOR_EXE}; });
}

// The bot plays 30 runs from a new player's record; game seconds per wall second.
void BM_Autoplay(benchmark::State& state) {
  double gameSeconds = 0.0;
  double cpuSeconds = 0.0;
  for (auto _ : state) {
    Folder folder;
    // --json: the summary comes last as one JSON line.
    const std::optional<Child> c = Spawn({BM_GAME_EXE, "--headless", "--autoplay", "30", "--seed", "5", "--json",
                                          "--data-dir", (folder.path / "data").string()},
                                         folder.path / "out.txt");
    if (!c || !WIFEXITED(c->status) || WEXITSTATUS(c->status) != 0) {
      state.SkipWithError("autoplay failed");
      return;
    }
    const std::string last = c->out.substr(c->out.find_last_of('\n', c->out.size() - 2) + 1);
    const nlohmann::json summary = nlohmann::json::parse(last, nullptr, false);
    if (summary.is_discarded() || !summary.contains("gameSeconds")) {
      state.SkipWithError("no summary line");
      return;
    }
    gameSeconds = summary["gameSeconds"].get<double>();
    cpuSeconds = c->cpuSeconds;
    state.SetIterationTime(c->wallSeconds);
  }
  state.counters["game_seconds"] = gameSeconds;
  state.counters["cpu_seconds"] = cpuSeconds;
}

}  // namespace

BENCHMARK(BM_StartHelp)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartHeadless)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartWindowed)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFloor)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Autoplay)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
