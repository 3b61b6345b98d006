// The game as a program: start-up to the first menu frame (headless, and in a window beside the
// floor program that draws a first frame like the game's), `--help` as the cost of starting the
// process at all, an autoplay session of the bot and the balance tool's report. Each figure is a child process of the
// game's own binary on a fresh data folder (in /dev/shm where there is one, so disk flushes do
// not count); an iteration takes the fastest of a few starts, the one least disturbed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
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

// A start in a window, timed at both ends: from the spawn to the child's first line on stdout
// (written once its first frame was shown) and to its exit.
struct TimedStart {
  double firstLine = 0.0;
  double exit = 0.0;
  std::string out;
};

std::optional<TimedStart> SpawnTimed(const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return std::nullopt;
  }
  TimedStart t;
  char chunk[4096];
  bool first = true;
  for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (first) t.firstLine = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    first = false;
    t.out.append(chunk, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = -1;
  if (::waitpid(pid, &status, 0) != pid) return std::nullopt;
  t.exit = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (first || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return t;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

void SpreadCounters(benchmark::State& state, const std::string& name, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  state.counters[name + "_min"] = v.empty() ? 0.0 : v.front();
  state.counters[name + "_median"] = Median(v);
  state.counters[name + "_max"] = v.empty() ? 0.0 : v.back();
}

// The game's windowed start beside its floor (bench/first_frame_floor): spawn to the first frame
// shown, and spawn to exit, of a script of `frames 1`, a dump, `quit`. The two take turns (which
// goes first alternates), each game start on a fresh data folder; the ratios are per round.
void BM_FirstFrame(benchmark::State& state) {
  if (!HasDisplay()) {
    state.SkipWithError("no display");
    return;
  }
  // The first frame's triangles, from the game's own count (untimed).
  int64_t triangles = 0;
  {
    Folder folder;
    const fs::path script = folder.path / "stats.scenario";
    std::ofstream(script) << "frames 1\ndump\nquit\n";
    const std::optional<TimedStart> t =
        SpawnTimed({BM_GAME_EXE, "--script", script.string(), "--data-dir", (folder.path / "data").string()});
    const nlohmann::json dump =
        t ? nlohmann::json::parse(t->out.substr(0, t->out.find('\n')), nullptr, false) : nlohmann::json();
    if (dump.is_object() && dump.contains("render") && dump["render"].contains("stats") &&
        dump["render"]["stats"].is_object()) {
      triangles = dump["render"]["stats"].value("triangles", int64_t{0});
    }
  }
  if (triangles <= 0) {
    state.SkipWithError("the game's first frame gave no triangle count");
    return;
  }
  int rounds = 15;
  if (const char* r = std::getenv("BM_BENCH_START_ROUNDS")) rounds = std::max(1, std::atoi(r));
  std::vector<double> gameFirst, gameExit, floorFirst, floorExit, firstRatio, exitRatio;
  for (auto _ : state) {
    for (int i = 0; i < rounds; ++i) {
      std::optional<TimedStart> game, floor;
      for (int side = 0; side < 2; ++side) {
        if ((side == 0) == (i % 2 == 0)) {
          Folder folder;
          const fs::path script = folder.path / "first_frame.scenario";
          std::ofstream(script) << "# the first menu frame, then the end\nframes 1\ndump road 0 0\nquit\n";
          game = SpawnTimed({BM_GAME_EXE, "--script", script.string(), "--data-dir", (folder.path / "data").string()});
        } else {
          floor = SpawnTimed({BM_FIRST_FRAME_FLOOR_EXE, std::to_string(triangles)});
        }
      }
      if (!game || !floor) {
        state.SkipWithError(game ? "the floor program failed" : "the game's windowed start failed");
        return;
      }
      gameFirst.push_back(game->firstLine);
      gameExit.push_back(game->exit);
      floorFirst.push_back(floor->firstLine);
      floorExit.push_back(floor->exit);
      firstRatio.push_back(game->firstLine / floor->firstLine);
      exitRatio.push_back(game->exit / floor->exit);
    }
    state.SetIterationTime(Median(gameFirst));
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["rounds"] = static_cast<double>(rounds);
  const auto ms = [](const std::vector<double>& v) {
    std::vector<double> out;
    for (double x : v) out.push_back(x * 1e3);
    return out;
  };
  SpreadCounters(state, "game_first_ms", ms(gameFirst));
  SpreadCounters(state, "game_exit_ms", ms(gameExit));
  SpreadCounters(state, "floor_first_ms", ms(floorFirst));
  SpreadCounters(state, "floor_exit_ms", ms(floorExit));
  SpreadCounters(state, "first_ratio", firstRatio);
  SpreadCounters(state, "exit_ratio", exitRatio);
}

// A fresh folder on the disk the build is on, for figures that must pay what a disk costs.
struct DiskFolder {
  fs::path path;
  DiskFolder() {
    std::error_code ec;
    fs::create_directories(BM_BENCH_SCRATCH, ec);
    std::string pattern = (fs::path(BM_BENCH_SCRATCH) / "bm-process-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~DiskFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// The bot plays 30 runs from a new player's record, as a user runs it: its data folder on disk
// and the session recorded; game seconds per wall second. Beside each session the same one
// without recording (--no-record), in turns, so the recorder's share of a session is read from
// sessions the same moment of the machine played.
void BM_Autoplay(benchmark::State& state) {
  constexpr int kPairs = 3;
  double gameSeconds = 0.0;
  std::vector<double> recorded, unrecorded, cpu, share;
  auto session = [&](bool record) -> std::optional<Child> {
    DiskFolder folder;
    std::vector<std::string> args = {BM_GAME_EXE, "--headless", "--autoplay",
                                     "30",        "--seed",     "5",
                                     "--json",    "--data-dir", (folder.path / "data").string()};
    if (!record) args.push_back("--no-record");
    std::optional<Child> c = Spawn(args, folder.path / "out.txt");
    if (!c || !WIFEXITED(c->status) || WEXITSTATUS(c->status) != 0) return std::nullopt;
    // --json: the summary comes last as one JSON line.
    const std::string last = c->out.substr(c->out.find_last_of('\n', c->out.size() - 2) + 1);
    const nlohmann::json summary = nlohmann::json::parse(last, nullptr, false);
    if (summary.is_discarded() || !summary.contains("gameSeconds")) return std::nullopt;
    gameSeconds = summary["gameSeconds"].get<double>();
    return c;
  };
  for (auto _ : state) {
    for (int i = 0; i < kPairs; ++i) {
      const std::optional<Child> with = session(true);
      const std::optional<Child> without = session(false);
      if (!with || !without) {
        state.SkipWithError("autoplay failed");
        return;
      }
      recorded.push_back(with->wallSeconds);
      unrecorded.push_back(without->wallSeconds);
      cpu.push_back(with->cpuSeconds);
      share.push_back(1.0 - without->wallSeconds / with->wallSeconds);
    }
    state.SetIterationTime(Median(recorded));
  }
  state.counters["game_seconds"] = gameSeconds;
  state.counters["cpu_seconds"] = Median(cpu);
  state.counters["unrecorded_seconds"] = Median(unrecorded);
  state.counters["recorder_share"] = Median(share);
}

// The balance tool's default report, 50 players of 200 runs, on 6 workers: its wall time.
void BM_Balance(benchmark::State& state) {
  for (auto _ : state) {
    Folder folder;
    const std::optional<Child> c = Spawn({BM_GAME_EXE, "balance", "--players", "50", "--runs", "200", "--jobs", "6",
                                          "--out", (folder.path / "report.html").string()},
                                         folder.path / "out.txt");
    if (!c || !WIFEXITED(c->status) || WEXITSTATUS(c->status) != 0) {
      state.SkipWithError("balance failed");
      return;
    }
    state.SetIterationTime(c->wallSeconds);
  }
}

}  // namespace

BENCHMARK(BM_StartHelp)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartHeadless)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Autoplay)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Balance)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
