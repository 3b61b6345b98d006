/*
 * Simulates many players under one or more economies and reports on their runs. Each player is a
 * separate process of this same program, given its seed, type and economy file on the command
 * line, and answers with one JSON line per run and a closing summary. RunBalance does it all in
 * one go with a worker pool. WritePlan instead writes the commands as a job list for another
 * scheduler, and MergePlan later checks the result files and builds the same kind of report. Both
 * routes share PlanVariants, TypeOf and PlayerCommand.
 */
#include "tools/balance/balance.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "app/game_app.hpp"
#include "tools/balance/balance_workers.hpp"

namespace bm::app {

using nlohmann::json;
namespace fs = std::filesystem;

Milestones BundledMilestones() { return MilestonesFrom(GameApp::BundledFeedsDir() + "/Brindlemoor/Brindlemoor.json"); }

// Does not throw for an absent or malformed file: the reason goes into missing, both lists stay
// empty, and the report can still be built.
Milestones MilestonesFrom(const std::string& file) {
  Milestones m;
  std::ifstream in(file);
  // With exceptions switched off, malformed text parses to a discarded value, which fails the
  // is_object test below just as the null of an absent file does.
  const json doc = in ? json::parse(in, nullptr, false) : json();
  if (!doc.is_object() || !doc.contains("Events") || !doc["Events"].is_array()) {
    m.missing =
        (in ? "the events feed " + file + " is not a list of events" : "the events feed " + file + " is missing") +
        ": the report has no milestones";
    return m;
  }
  for (const json& e : doc["Events"]) {
    if (!e.is_object() || !e.contains("Values") || !e["Values"].is_array() || !e.contains("name")) continue;
    // Name 0 means distance and any other name means cars; lists that share a name are joined in
    // feed order.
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

// The carriage return redraws over the same terminal line. 30 of 120 runs fill 10 of the 40 cells
// and show 25%; a total of zero draws a full bar. done must not pass total, as the count of dots
// would go below zero.
void DrawProgress(std::ostream& err, size_t done, size_t total, size_t playersDone, size_t players) {
  const int width = 40;
  const double f = total ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
  const int filled = static_cast<int>(f * width);
  err << "\r[" << std::string(static_cast<size_t>(filled), '#') << std::string(static_cast<size_t>(width - filled), '.')
      << "] " << static_cast<int>(f * 100) << "%  runs " << done << "/" << total << "  players " << playersDone << "/"
      << players << std::flush;
}

// A fresh folder under $TMPDIR (or /dev/shm where there is one, else /tmp) for the players'
// saves, removed with it: simulated players keep nothing, so their files can stay in memory.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::error_code ec;
    const std::string base = tmp && *tmp ? tmp : fs::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    // mkdtemp overwrites the six X characters in place with a unique ending, so it needs a
    // writable string, and the finished name is read back from it.
    std::string pattern = base + "/brindlemoor-balance-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder: " + pattern);
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    // The error_code form reports failure without throwing, which a destructor must not do.
    fs::remove_all(path_, ec);
  }
  // A copy would remove the folder while the other object still used it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

fs::path ThisProgram() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("cannot find this program's executable: " + ec.message());
  return exe;
}

// Empty items in the middle are kept, a trailing comma adds none: "1,,2" gives three items and
// "1,2," gives two.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, ',')) out.push_back(item);
  return out;
}

// Takes one player's output line.
void Take(PlayerRuns& p, const std::string& line, size_t& runsDone) {
  const json j = json::parse(line, nullptr, false);
  // Output that is not a JSON object is passed over, so stray text from a player does not stop the
  // session.
  if (!j.is_object()) return;
  if (j.value("summary", false)) {
    p.summary = j;
  } else {
    p.runs.push_back(j);
    ++runsDone;
  }
}

// A run line or the summary holds Gold, levels, counts and seconds: none is negative (but the
// cheapest offer, -1 when nothing is left to buy) and none passes the record's 32-bit limit.
void CheckNumbers(const json& j, const std::string& at) {
  for (const auto& [key, v] : j.items()) {
    if (v.is_boolean() || v.is_string() || v.is_null() || v.is_object() || v.is_array()) continue;
    const double x = v.get<double>();
    // A cheapestAfter of -1 passes and -2 does not; every other number must be at least 0.
    const double low = key == "cheapestAfter" ? -1.0 : 0.0;
    if (!std::isfinite(x) || x < low || x > 2147483647.0) {
      throw std::runtime_error(at + ": " + key + " is " + v.dump() + ", outside what a run can hold");
    }
  }
}

// One player's result file, checked line by line against the plan: its runs numbered 1 on in
// order, then its summary for this seed with as many runs as the lines before it, and the whole
// session when it kept every rule. What does not fit stops the merge, naming the file and line.
void ReadResult(const std::string& path, int plannedRuns, PlayerRuns& p, size_t& runsDone) {
  // A run line is a few hundred bytes; far more than that many runs is not this player's result.
  const int64_t maxBytes = (static_cast<int64_t>(plannedRuns) + 1) * 4096 + 65536;
  // For a plan of 100 runs the limit is 101 * 4096 + 65536 = 479232 bytes.
  const std::string text = ReadRegularFile(path, maxBytes, "result file");
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    const std::string at = path + ":" + std::to_string(++number);
    // Only blank or stray text could follow a finished player, so the summary must be the last
    // line.
    if (p.summary.is_object()) throw std::runtime_error(at + ": a line after the summary");
    const json j = json::parse(line, nullptr, false);
    if (!j.is_object()) throw std::runtime_error(at + ": not a result line");
    if (j.value("summary", false)) {
      // The parser stores whole numbers without a minus sign as unsigned, so a negative or
      // fractional seed is turned away before the comparison.
      if (!j.contains("seed") || !j["seed"].is_number_unsigned() || j["seed"].get<uint64_t>() != p.seed) {
        throw std::runtime_error(at + ": the summary is not of seed " + std::to_string(p.seed) + " but of " +
                                 (j.contains("seed") ? j["seed"].dump() : std::string("none")));
      }
      if (!j.contains("runs") || !j["runs"].is_number_integer() ||
          j["runs"].get<int64_t>() != static_cast<int64_t>(p.runs.size())) {
        throw std::runtime_error(at + ": the summary counts " + (j.contains("runs") ? j["runs"].dump() : "no") +
                                 " runs after " + std::to_string(p.runs.size()) + " run lines");
      }
      if (!j.contains("ok") || !j["ok"].is_boolean()) throw std::runtime_error(at + ": the summary has no verdict");
      // A player that broke a rule may stop early, so only a summary that says ok must have the
      // full number of runs.
      if (j["ok"].get<bool>() && static_cast<int>(p.runs.size()) != plannedRuns) {
        throw std::runtime_error(at + ": holds " + std::to_string(p.runs.size()) + " of its " +
                                 std::to_string(plannedRuns) + " runs");
      }
      p.summary = j;
      continue;
    }
    // Derived from the runs already taken, so a repeated, skipped or reordered line is caught at
    // once: after two runs only run 3 will do.
    const int expected = static_cast<int>(p.runs.size()) + 1;
    if (expected > plannedRuns)
      throw std::runtime_error(at + ": more runs than the plan's " + std::to_string(plannedRuns));
    if (!j.contains("run") || !j["run"].is_number_integer() || j["run"].get<int64_t>() != expected) {
      throw std::runtime_error(at + ": expected run " + std::to_string(expected) + ", found " +
                               (j.contains("run") ? j["run"].dump() : std::string("no run number")));
    }
    CheckNumbers(j, at);
    p.runs.push_back(j);
    ++runsDone;
  }
  // A player's process that ended midway leaves valid run lines but no summary.
  if (!p.summary.is_object()) throw std::runtime_error(path + ": has no summary (cut off?)");
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The keys must match those OptionsFrom reads. The job count and the report's path are left out,
// since they belong to one invocation and not to the plan.
json OptionsJson(const BalanceOptions& o) {
  return {{"players", o.players},         {"runs", o.runs},           {"policy", o.policy},
          {"videos", o.videos},           {"lapses", o.lapses},       {"seed", o.seed},
          {"economy", o.economy},         {"compare", o.compare},     {"sweep", o.sweep},
          {"sessionRuns", o.sessionRuns}, {"stallRuns", o.stallRuns}, {"cliffFactor", o.cliffFactor}};
}

// at() throws for an absent key, so a plan lacking an option stops the merge instead of running on
// a default. The report's path comes from the caller.
BalanceOptions OptionsFrom(const json& j, const std::string& out) {
  BalanceOptions o;
  o.players = j.at("players").get<int>();
  o.runs = j.at("runs").get<int>();
  o.policy = j.at("policy").get<std::string>();
  o.videos = j.at("videos").get<std::string>();
  o.lapses = j.at("lapses").get<double>();
  o.seed = j.at("seed").get<uint64_t>();
  o.economy = j.at("economy").get<std::string>();
  o.compare = j.at("compare").get<std::vector<std::string>>();
  o.sweep = j.at("sweep").get<std::string>();
  o.sessionRuns = j.at("sessionRuns").get<int>();
  o.stallRuns = j.at("stallRuns").get<int>();
  o.cliffFactor = j.at("cliffFactor").get<double>();
  o.out = out;
  return o;
}

// File numbers start at 1: variant 0 is economy-1.toml.
fs::path EconomyPath(const fs::path& dir, size_t variant) {
  return dir / ("economy-" + std::to_string(variant + 1) + ".toml");
}

// Seeds differ within a variant, so the pair names one player: variant 0 with seed 42 gives
// economy-1-seed-42.jsonl. WritePlan and MergePlan both get the name here and so agree on it.
fs::path ResultPath(const fs::path& dir, size_t variant, uint64_t seed) {
  return dir / "results" / ("economy-" + std::to_string(variant + 1) + "-seed-" + std::to_string(seed) + ".jsonl");
}

// Writes each variant's economy as a file the workers read back.
void WriteEconomies(const std::vector<Variant>& variants, const fs::path& dir) {
  for (size_t k = 0; k < variants.size(); ++k)
    WriteText(EconomyPath(dir, k), PrintEconomyFile(variants[k].file, variants[k].name));
}

}  // namespace

// Words made only of the listed characters stay bare. Others go in single quotes, where the shell
// expands nothing, and an empty word becomes '' so that it is not lost.
std::string ShellQuoted(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789@%+=:,./_-[]") == std::string::npos;
  if (plain) return word;
  std::string out = "'";
  // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
  // quote added and the string reopened: it's becomes 'it'\''s'.
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
  return text;
}

// Gives one variant per compared file, or one per swept value, or just the base economy; compare
// files win over the other two options. The result is never empty, which the use of front() below
// relies on.
std::vector<Variant> PlanVariants(const BalanceOptions& o) {
  std::vector<Variant> variants;
  if (!o.compare.empty()) {
    for (const std::string& path : o.compare)
      variants.push_back({fs::path(path).filename().string(), LoadEconomyFile(path), {}});
  } else {
    EconomyFile base = o.economy.empty() ? EconomyFile{} : LoadEconomyFile(o.economy);
    const std::string baseName = o.economy.empty() ? "built-in economy" : fs::path(o.economy).filename().string();
    if (o.sweep.empty()) {
      variants.push_back({baseName, base, {}});
    } else {
      const size_t eq = o.sweep.find('=');
      // Refuses text without an equals sign and text that ends right after it.
      if (eq == std::string::npos || eq + 1 >= o.sweep.size()) {
        throw EconomyFileError("--sweep " + o.sweep + ": write it as section.name=value,value,...");
      }
      const std::string key = o.sweep.substr(0, eq);
      for (const std::string& value : SplitList(o.sweep.substr(eq + 1))) {
        // Each value is set on the same base economy, so the variants differ in this one constant.
        variants.push_back({key + " = " + value, WithConstant(base, key, value), {}});
      }
      if (variants.size() < 2) throw EconomyFileError("--sweep " + o.sweep + ": give at least two values");
    }
  }
  // The same seeds, and so the same player types, under every economy: the first file's types.
  const std::vector<size_t> types = AssignPlayerTypes(variants.front().file.players, static_cast<size_t>(o.players));
  for (Variant& v : variants) {
    // The indexes in types refer to the first file's list; with a variant's own, perhaps shorter,
    // list they could point past its end.
    v.file.players = variants.front().file.players;
    v.players.resize(static_cast<size_t>(o.players));
    for (size_t i = 0; i < v.players.size(); ++i) {
      // Seeds run on from the first: seed 100 with three players gives 100, 101 and 102 in every
      // variant, so player i can be compared across economies.
      v.players[i].seed = o.seed + i;
      if (!v.file.players.empty()) v.players[i].type = v.file.players[types[i]].name;
    }
  }
  return variants;
}

// When no type in the economy file has the player's name, the lapses, videos and policy options of
// the command line make up the type; otherwise the file's type decides.
PlayerType TypeOf(const BalanceOptions& o, const Variant& v, const PlayerRuns& p) {
  for (const PlayerType& t : v.file.players) {
    if (t.name == p.type) return t;
  }
  return {"", 1.0, o.lapses, o.videos, o.policy};
}

// Builds the words both routes have in common; RunBalance then adds --data-dir and WritePlan adds
// --result. The words are unquoted, so text meant for a shell must pass through ShellQuoted first.
std::vector<std::string> PlayerCommand(const std::string& program, const BalanceOptions& options,
                                       const PlayerType& type, uint64_t seed, const std::string& economyFile) {
  return {program,     "--headless",         "--autoplay",  std::to_string(options.runs),
          "--seed",    std::to_string(seed), "--policy",    type.policy,
          "--videos",  type.videos,          "--lapses",    Fixed(type.lapses, 3),
          "--economy", economyFile,          "--json-runs", "--no-record"};
}

// The other files take their names from the HTML path: report.html gives report.json, and a table
// with id x gives report.x.csv.
void WriteReport(const ReportFiles& files, const std::string& out) {
  const fs::path html = out;
  WriteText(html, files.html);
  fs::path json = html;
  json.replace_extension(".json");
  WriteText(json, files.json.dump(1) + "\n");
  for (const auto& [id, csv] : files.csv) {
    fs::path p = html;
    p.replace_extension("." + id + ".csv");
    WriteText(p, csv);
  }
}

// Returns 0 when every player finished, 1 when one failed and 130 after an interruption. The
// report is written in all three cases.
int RunBalance(const BalanceOptions& options, const std::string& command, std::ostream& err) {
  const fs::path exe = ThisProgram();
  Simulation sim;
  sim.options = options;
  sim.command = command;
  sim.date = UtcNow();
  sim.variants = PlanVariants(options);
  // Declared before the pool, so it is destroyed after it and the folder is still there while the
  // pool shuts down.
  ScratchFolder root;
  WriteEconomies(sim.variants, root.path());

  // hardware_concurrency may return 0 when the count is unknown; max keeps at least one job.
  const int jobs =
      options.jobs > 0 ? options.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Job j is player j % players of variant j / players.
  const size_t perVariant = static_cast<size_t>(options.players);
  std::vector<std::vector<std::string>> commands;
  for (size_t k = 0; k < sim.variants.size(); ++k) {
    for (const PlayerRuns& p : sim.variants[k].players) {
      std::vector<std::string> args = PlayerCommand(exe.string(), options, TypeOf(options, sim.variants[k], p), p.seed,
                                                    EconomyPath(root.path(), k).string());
      // The number of commands so far is this job's index, so every player gets a folder of its
      // own and saves never mix.
      const fs::path dir = root.path() / ("player" + std::to_string(commands.size()));
      fs::create_directories(dir);
      args.push_back("--data-dir");
      args.push_back((dir / "data").string());
      commands.push_back(std::move(args));
    }
  }
  // Undoes the order in which the commands were added: with 50 players per variant, job 120 is
  // player 20 of variant 2, both counted from 0.
  auto player = [&](size_t job) -> PlayerRuns& { return sim.variants[job / perVariant].players[job % perVariant]; };

  size_t runsDone = 0, playersDone = 0;
  const size_t total = commands.size() * static_cast<size_t>(options.runs);
  bool failed = false;
  size_t drawnRuns = 0, drawnPlayers = 0;
  auto drawnAt = std::chrono::steady_clock::now();

  // The hooks change plain counters and the players' records without a lock, so they depend on
  // being called one at a time.
  balance::WorkerPool::Hooks hooks;
  hooks.line = [&](size_t job, const std::string& line) { Take(player(job), line, runsDone); };
  hooks.ended = [&](size_t job, const balance::JobEnd& end) {
    PlayerRuns& p = player(job);
    // Tested first, so a player cut short by the interruption is not counted as a failure.
    if (end.interrupted) {
      p.interrupted = true;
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
    // Redraws only when a count has changed and 200 ms have passed; the end of the last player
    // skips the wait, so the bar finishes on the final numbers.
    if ((runsDone != drawnRuns || playersDone != drawnPlayers) &&
        (now - drawnAt > std::chrono::milliseconds(200) || playersDone == commands.size())) {
      DrawProgress(err, runsDone, total, playersDone, commands.size());
      drawnRuns = runsDone;
      drawnPlayers = playersDone;
      drawnAt = now;
    }
  };

  // Read before the runs, so that a missing feed is said at once rather than after them.
  const Milestones milestones = BundledMilestones();
  if (!milestones.missing.empty()) err << "balance: " << milestones.missing << '\n';
  DrawProgress(err, 0, total, 0, commands.size());
  balance::WorkerPool pool(root.path(), jobs);
  sim.interrupted = !pool.Run(commands, hooks);
  if (sim.interrupted) {
    err << "\ninterrupted: stopping " << pool.stoppedByInterruption()
        << " players and writing what has been gathered\n";
    for (size_t job = 0; job < commands.size(); ++job) {
      PlayerRuns& p = player(job);
      // Players whose end was reported already carry a result or an error; the rest are marked
      // here so the report does not take them for complete.
      if (!p.finished && p.error.empty()) p.interrupted = true;  // never started
    }
  }
  err << '\n';

  WriteReport(BuildReport(sim, milestones), options.out);
  err << "balance: " << runsDone << " runs of " << commands.size() << " players; report written to " << options.out
      << " (numbers beside it as .json and .csv)\n";
  // 130 is the shell's customary code for a program stopped by Ctrl-C (128 + signal 2), and it
  // takes precedence over a player's failure.
  if (sim.interrupted) return 130;
  return failed ? 1 : 0;
}

void WritePlan(const BalanceOptions& options, const std::string& command, const std::string& dirName,
               std::ostream& err) {
  // Made absolute because the job lines may be run from another working directory.
  const fs::path dir = fs::absolute(dirName);
  fs::create_directories(dir / "results");
  const std::vector<Variant> variants = PlanVariants(options);
  WriteEconomies(variants, dir);
  const fs::path exe = ThisProgram();
  std::string jobs;
  size_t count = 0;
  for (size_t k = 0; k < variants.size(); ++k) {
    for (const PlayerRuns& p : variants[k].players) {
      std::vector<std::string> args =
          PlayerCommand(exe.string(), options, TypeOf(options, variants[k], p), p.seed, EconomyPath(dir, k).string());
      args.push_back("--result");
      args.push_back(ResultPath(dir, k, p.seed).string());
      std::string line;
      // Each word is quoted by itself, so paths with spaces stay whole, and a job takes one line.
      for (const std::string& a : args) line += (line.empty() ? "" : " ") + ShellQuoted(a);
      jobs += line + "\n";
      ++count;
    }
  }
  json plan{{"options", OptionsJson(options)}, {"command", command}, {"date", UtcNow()}, {"variants", json::array()}};
  for (size_t k = 0; k < variants.size(); ++k) {
    json players = json::array();
    for (const PlayerRuns& p : variants[k].players) players.push_back({{"seed", p.seed}, {"type", p.type}});
    // Only the economy's file name is stored; MergePlan joins it to the folder it is given. The
    // order of the variants matters too, as result files are numbered by position.
    plan["variants"].push_back(
        {{"name", variants[k].name}, {"economy", EconomyPath(dir, k).filename().string()}, {"players", players}});
  }
  WriteText(dir / "plan.json", plan.dump(1) + "\n");
  WriteText(dir / "jobs.txt", jobs);
  err << "balance plan: " << count << " player jobs in " << (dir / "jobs.txt").string()
      << "; run them with any scheduler, "
      << "e.g.\n  parallel --jobs 8 < " << ShellQuoted((dir / "jobs.txt").string())
      << "\nthen: brindlemoor balance merge " << ShellQuoted(dir.string()) << " --out report.html\n";
}

// Returns 1 when a player broke a rule, otherwise 3 when results are still to come, otherwise 0.
// It can be run before all jobs are done, and the report then covers what is there.
int MergePlan(const std::string& dirName, const std::string& out, const std::string& command, std::ostream& err) {
  const fs::path dir = fs::absolute(dirName);
  const json plan = json::parse(ReadText(dir / "plan.json"), nullptr, false);
  if (!plan.is_object() || !plan.contains("options") || !plan.contains("variants")) {
    throw std::runtime_error((dir / "plan.json").string() + ": not a balance plan");
  }
  Simulation sim;
  sim.options = OptionsFrom(plan["options"], out);
  sim.command = command + " (planned by: " + plan.value("command", std::string("?")) + ")";
  sim.date = UtcNow();
  size_t missing = 0, failed = 0, runs = 0;
  for (size_t k = 0; k < plan["variants"].size(); ++k) {
    const json& pv = plan["variants"][k];
    Variant v{
        pv.at("name").get<std::string>(), LoadEconomyFile((dir / pv.at("economy").get<std::string>()).string()), {}};
    for (const json& pp : pv.at("players")) {
      PlayerRuns p;
      p.seed = pp.at("seed").get<uint64_t>();
      p.type = pp.at("type").get<std::string>();
      const fs::path result = ResultPath(dir, k, p.seed);
      std::error_code ec;
      // symlink_status does not follow links, so a dangling link counts as present and goes to
      // ReadResult rather than passing for a job not yet run.
      if (!fs::exists(fs::symlink_status(result, ec))) {
        ++missing;
        p.interrupted = true;
        p.error = "no result yet";
      } else {
        // A file that does not fit the plan throws here, before a report is written.
        ReadResult(result.string(), sim.options.runs, p, runs);
        p.finished = p.summary.value("ok", false);
        if (!p.finished) {
          ++failed;
          p.error = "broke a rule after " + std::to_string(p.runs.size()) + " runs (see its result file)";
        }
      }
      v.players.push_back(std::move(p));
    }
    sim.variants.push_back(std::move(v));
  }
  // Players still without a result make the report an interrupted one, as when RunBalance is
  // stopped early.
  sim.interrupted = missing > 0;
  const Milestones milestones = BundledMilestones();
  if (!milestones.missing.empty()) err << "balance merge: " << milestones.missing << '\n';
  WriteReport(BuildReport(sim, milestones), out);
  err << "balance merge: " << runs << " runs; " << missing << " players without a result, " << failed
      << " that broke a rule; report written to " << out << '\n';
  if (failed) return 1;
  return missing ? 3 : 0;
}

}  // namespace bm::app
