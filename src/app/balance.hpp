#pragma once
// The balance report: many independent players, each a bot in its own process with its own seed
// and save, play their runs side by side; their per-run lines are gathered into one HTML page of
// charts a designer can read at a glance.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace bm::app {

struct BalanceOptions {
  int players = 50;
  int runs = 200;
  std::string policy = "cheapest";
  std::string videos = "all";
  double lapses = 0.0;  // the players' moments of inattention per minute of driving
  std::string out = "balance-report.html";
  uint64_t seed = 1;
  int jobs = 0;  // 0: the machine's cores
};

// What one simulated player produced.
struct PlayerRuns {
  uint64_t seed = 0;
  std::vector<nlohmann::json> runs;  // the worker's per-run objects, in order
  nlohmann::json summary;            // its summary line, when it got that far
  bool finished = false;             // exited cleanly after all its runs
  std::string error;                 // why it did not (the invariant message, a signal...)
};

// The milestone thresholds of the bundled custom-events feed: distance levels and cars owned.
struct Milestones {
  std::vector<int> distance;
  std::vector<int> cars;
};
Milestones BundledMilestones();

// The whole report page. `interrupted`: the simulation was stopped before every run was played.
std::string BalanceReportHtml(const BalanceOptions& options, const std::vector<PlayerRuns>& players,
                              const Milestones& milestones, bool interrupted);

// Runs the simulation in worker processes (this executable with --autoplay), shows progress on
// `err`, writes the report; Ctrl-C stops the workers and writes what has been gathered.
// Returns 0, 1 when a player broke an invariant, 130 when interrupted.
int RunBalance(const BalanceOptions& options, std::ostream& err);

}  // namespace bm::app
