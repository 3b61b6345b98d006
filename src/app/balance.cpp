/*
 * Plays a batch of bot players in worker processes and turns their output into an HTML report.
 * RunBalance builds one command per player, then the pool calls its hooks as lines arrive and
 * workers end, and these fill the shared players vector and counters. A player has the same index
 * in the commands, the hooks and that vector, which ties a worker's output to its seed. Once the
 * pool returns, the records and the milestone lists go to BalanceReportHtml, and the exit code
 * follows from the outcome.
 */
#include "app/balance.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "app/balance_workers.hpp"
#include "app/game_app.hpp"

namespace bm::app {

using nlohmann::json;
namespace fs = std::filesystem;

// Parsing runs without exceptions, so a feed that is absent or malformed gives empty lists rather
// than an error. Entries named 0 fill the distance list, other names the car list.
Milestones BundledMilestones() {
  Milestones m;
  std::ifstream in(GameApp::BundledFeedsDir() + "/Brindlemoor/Brindlemoor.json");
  const json doc = json::parse(in, nullptr, false);
  if (!doc.is_object() || !doc.contains("Events") || !doc["Events"].is_array()) return m;
  for (const json& e : doc["Events"]) {
    if (!e.is_object() || !e.contains("Values") || !e["Values"].is_array() || !e.contains("name")) continue;
    std::vector<int>& into = e["name"] == 0 ? m.distance : m.cars;
    for (const json& v : e["Values"]) {
      if (v.is_number_integer()) into.push_back(v.get<int>());
    }
  }
  return m;
}
namespace {

std::string Fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// The carriage return redraws the same terminal line. A total of zero counts as complete, and done
// must not exceed total, or the dotted part would get a negative length. At 50 of 200 runs the bar
// has 10 marks and 30 dots.
void DrawProgress(std::ostream& err, size_t done, size_t total, size_t playersDone, size_t players) {
  const int width = 40;
  const double f = total ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
  const int filled = static_cast<int>(f * width);
  err << "\r[" << std::string(static_cast<size_t>(filled), '#') << std::string(static_cast<size_t>(width - filled), '.')
      << "] " << static_cast<int>(f * 100) << "%  runs " << done << "/" << total << "  players " << playersDone << "/"
      << players << std::flush;
}

// The command line of one simulated player: this program in autoplay mode on its own save.
std::vector<std::string> PlayerCommand(const fs::path& exe, const BalanceOptions& options, uint64_t seed,
                                       const fs::path& dataDir) {
  return {exe.string(), "--headless", "--autoplay", std::to_string(options.runs), "--seed", std::to_string(seed),
          "--data-dir", dataDir.string(), "--policy", options.policy, "--videos", options.videos, "--lapses",
          Fixed(options.lapses, 3), "--json-runs"};
}

// A fresh folder under $TMPDIR (or /tmp) for the players' saves, removed with it.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brindlemoor-balance-XXXXXX";
    // mkdtemp replaces the X's inside the string's own buffer, so pattern holds the real name
    // afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder: " + pattern);
    path_ = pattern;
  }
  ~ScratchFolder() {
    // With an error_code the removal reports failure without throwing, which a destructor needs
    // during unwinding.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // A copy's destructor would delete the folder while the other object still used it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

int RunBalance(const BalanceOptions& options, std::ostream& err) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("cannot find this program's executable: " + ec.message());
  // Declared before the pool and so destroyed after it: the folder of saves outlasts the pool.
  ScratchFolder root;

  // hardware_concurrency may return 0 when the count is unknown, so at least one job is kept.
  const int jobs = options.jobs > 0 ? options.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<PlayerRuns> players(static_cast<size_t>(options.players));
  std::vector<std::vector<std::string>> commands;
  for (size_t i = 0; i < players.size(); ++i) {
    players[i].seed = options.seed + i;
    const fs::path dir = root.path() / ("player" + std::to_string(i));
    fs::create_directories(dir);
    commands.push_back(PlayerCommand(exe, options, players[i].seed, dir / "data"));
  }

  size_t runsDone = 0, playersDone = 0;
  const size_t total = players.size() * static_cast<size_t>(options.runs);
  bool failed = false;
  size_t drawnRuns = 0, drawnPlayers = 0;
  auto drawnAt = std::chrono::steady_clock::now();

  balance::WorkerPool::Hooks hooks;
  hooks.line = [&](size_t player, const std::string& line) {
    const json j = json::parse(line, nullptr, false);
    // Output that is not a JSON object is dropped and does not count as a run.
    if (!j.is_object()) return;
    if (j.value("summary", false)) {
      players[player].summary = j;
    } else {
      players[player].runs.push_back(j);
      ++runsDone;
    }
  };
  hooks.ended = [&](size_t player, const balance::JobEnd& end) {
    PlayerRuns& p = players[player];
    // Tested first, so that a player stopped by the interruption does not set failed. The runs it
    // delivered stay in its record.
    if (end.interrupted) {
      p.error = "stopped by the interruption after " + std::to_string(p.runs.size()) + " runs";
    } else if (end.ok) {
      p.finished = true;
    } else {
      failed = true;
      p.error = end.status + " after " + std::to_string(p.runs.size()) + " runs" +
                (end.errTail.empty() ? "" : ": " + end.errTail);
      err << "\nplayer seed " << p.seed << ": " << p.error << '\n';
    }
    ++playersDone;
  };
  hooks.idle = [&] {
    // A few redraws a second are plenty for a person watching.
    const auto now = std::chrono::steady_clock::now();
    // Redraws only when a count has moved. The end of the last player bypasses the 200 ms wait, so
    // the final counts are not held back.
    if ((runsDone != drawnRuns || playersDone != drawnPlayers) &&
        (now - drawnAt > std::chrono::milliseconds(200) || playersDone == players.size())) {
      DrawProgress(err, runsDone, total, playersDone, players.size());
      drawnRuns = runsDone;
      drawnPlayers = playersDone;
      drawnAt = now;
    }
  };

  DrawProgress(err, 0, total, 0, players.size());
  balance::WorkerPool pool(root.path(), jobs);
  const bool interrupted = !pool.Run(commands, hooks);
  if (interrupted) {
    err << "\ninterrupted: stopping " << pool.stoppedByInterruption() << " players and writing what has been gathered\n";
  }
  err << '\n';

  const std::string html = BalanceReportHtml(options, players, BundledMilestones(), interrupted);
  {
    std::ofstream out(options.out, std::ios::binary | std::ios::trunc);
    out << html;
    if (!out) throw std::runtime_error("cannot write the report to " + options.out);
  }
  err << "balance: " << runsDone << " runs of " << players.size() << " players; report written to " << options.out << '\n';
  // Interruption outranks failure: the result is 130 even if a player had failed before.
  if (interrupted) return 130;
  return failed ? 1 : 0;
}

}  // namespace bm::app
