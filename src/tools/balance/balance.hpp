#pragma once
// The balance report: many independent players, each a bot in its own process with its own seed
// and save, play their runs side by side; their per-run lines are gathered into one HTML page of
// charts a designer can read at a glance, with every chart's numbers as CSV and the whole result
// as JSON beside it. Economies can be tried out from a file, compared, or swept over one
// constant; the work can also be planned as independent jobs for any scheduler and merged.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/balance/economy_file.hpp"

namespace bm::app {

struct BalanceOptions {
  int players = 50;
  int runs = 200;
  std::string policy = "cheapest";
  std::string videos = "all";
  double lapses = 0.0;  // the players' moments of inattention per minute of driving
  std::string out = "balance-report.html";
  uint64_t seed = 1;
  int jobs = 0;                      // 0: the machine's cores
  std::string economy;               // an economy file for every player (empty: the built-in one)
  std::vector<std::string> compare;  // economy files played side by side on the same seeds
  std::string sweep;                 // "section.name=v1,v2,...": one constant over several values
  int sessionRuns = 10;              // runs a player plays in one sitting
  int stallRuns = 10;                // runs in a row without an affordable purchase that make a stall
  double cliffFactor = 2.0;          // a price more than this many times the one before is a cliff
};

// What one simulated player produced.
struct PlayerRuns {
  uint64_t seed = 0;
  std::string type;                  // its player type ("" when the file names none)
  std::vector<nlohmann::json> runs;  // the worker's per-run objects, in order
  nlohmann::json summary;            // its summary line, when it got that far
  bool finished = false;             // exited cleanly after all its runs
  bool interrupted = false;          // stopped by Ctrl-C (or never started because of it)
  std::string error;                 // why it did not finish (the invariant message, a signal...)
};

// One economy played by every player: the built-in one, a file, or a sweep's value.
struct Variant {
  std::string name;
  EconomyFile file;
  std::vector<PlayerRuns> players;
};

// Everything a report is made of.
struct Simulation {
  BalanceOptions options;
  std::vector<Variant> variants;
  bool interrupted = false;
  std::string command;  // the command as typed
  std::string date;     // when it ran, UTC
};

// The milestone thresholds of the bundled custom-events feed: distance levels and cars owned.
struct Milestones {
  std::vector<int> distance;
  std::vector<int> cars;
  std::string missing;  // why there are none, when the feed could not be read
};
Milestones BundledMilestones();
// The same from an events feed file.
Milestones MilestonesFrom(const std::string& file);

// The variants the options ask for, with each player's seed and type set, no runs yet.
// Throws EconomyFileError for an unusable file or sweep.
std::vector<Variant> PlanVariants(const BalanceOptions& options);

// The worker command line of one player (program first), playing `economyFile`.
std::vector<std::string> PlayerCommand(const std::string& program, const BalanceOptions& options,
                                       const PlayerType& type, uint64_t seed, const std::string& economyFile);
// The type a player of `variant` plays as: its named type, or the command line's.
PlayerType TypeOf(const BalanceOptions& options, const Variant& variant, const PlayerRuns& player);

// The report files: the page, the JSON of the whole result, one CSV per chart (by chart id).
struct ReportFiles {
  std::string html;
  nlohmann::json json;
  std::vector<std::pair<std::string, std::string>> csv;
};
ReportFiles BuildReport(const Simulation& simulation, const Milestones& milestones);
// Writes `out`, out's name with .json, and out's name with .<chart>.csv for each chart.
void WriteReport(const ReportFiles& files, const std::string& out);

// The whole report page for one economy. `interrupted`: stopped before every run was played.
std::string BalanceReportHtml(const BalanceOptions& options, const std::vector<PlayerRuns>& players,
                              const Milestones& milestones, bool interrupted);

// Runs the simulation in worker processes (this executable with --autoplay), shows progress on
// `err`, writes the report; Ctrl-C stops the workers and writes what has been gathered.
// Returns 0, 1 when a player broke an invariant, 130 when interrupted.
int RunBalance(const BalanceOptions& options, const std::string& command, std::ostream& err);

// `balance plan`: writes DIR/plan.json, DIR/economy-K.toml and DIR/jobs.txt (one worker command
// line per player, writing DIR/results/...). `balance merge`: reads them back into a report.
void WritePlan(const BalanceOptions& options, const std::string& command, const std::string& dir, std::ostream& err);
int MergePlan(const std::string& dir, const std::string& out, const std::string& command, std::ostream& err);

// A word for a POSIX shell: itself when plainly safe, else in single quotes.
std::string ShellQuoted(const std::string& word);

// The current time as "YYYY-MM-DD HH:MM UTC".
std::string UtcNow();

}  // namespace bm::app
