// The game's command line: play in a window, run a script headless (or in the window), let the
// bot play, or simulate many players for the balance report.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <game_version.hpp>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "app/desktop_hooks.hpp"
#include "app/game_app.hpp"
#include "app/problem_report.hpp"
#include "app/replay_player.hpp"
#include "app/replay_recorder.hpp"
#include "app/scenario_runner.hpp"
#include "content/main_scene.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/sdk/problem_reporter.hpp"
#include "platform/storage/durable_file.hpp"
#include "progression/economy.hpp"
#include "tools/balance/balance.hpp"
#include "tools/balance/economy_file.hpp"
#include "tools/bot/autoplay.hpp"

namespace {

// Everything the command line can ask for, read once; each mode takes what it needs.
struct CommandLine {
  // Passed to GameApp by the modes that build one. ParseCommandLine sets its headless flag,
  // settings file and seed after parsing, and RunAutoplayMode then changes its folder and seed
  // again, so that mode needs the line by non-const reference.
  bm::app::LaunchOptions options;
  bool headless = false;
  std::string script;
  // Empty when --seed was not given, so a seed of 0 stays distinct from no seed at all.
  std::optional<uint64_t> seed;
  bm::app::WindowedRun windowed;
  // Having a value, not the number itself, is what selects the autoplay mode in RunMode.
  std::optional<int> autoplayRuns;
  std::string policyName = "cheapest";
  std::string videosName = "all";
  bool jsonRuns = false;
  bool soak = false;
  // Kept in MiB as typed; RunAutoplayMode multiplies it by 1024 for the bot, so 24 becomes 24576
  // KiB.
  int64_t memoryAllowanceMiB = 24;
  double lapses = 0.0;
  bool jsonSummary = false;
  std::string economyFile;
  std::string resultFile;
  // Set when the balance subcommand was used, and tested by RunMode before everything else.
  std::optional<bm::app::BalanceOptions> balance;
  std::string record;  // --record: the replay goes here instead of the data folder's replays/
  bool noRecord = false;
  std::string replay;        // --replay: play this replay back
  bool replayGiven = false;  // even as an empty path, which is refused before any folder is opened
  bool printEconomy = false;
  // The folders of balance plan and balance merge. With neither set, and without --print-economy,
  // RunBalanceMode simulates directly.
  std::optional<std::string> planDir;
  std::optional<std::string> mergeDir;
  std::string command;
};

// Fills `line` from argv. Returns an exit code when the process is done already (--help,
// --version, a bad option), else nothing.
std::optional<int> ParseCommandLine(int argc, char** argv, CommandLine& line) {
  CLI::App cli{"Brindlemoor"};
  cli.set_version_flag("--version", "brindlemoor " + std::string(bm::kGameVersion));
  // CLI11 writes into these locals through references while it parses. They reach `line` after a
  // successful parse and only when given, since a plain number cannot tell an absent option from a
  // 0.
  std::string settingsFile;
  uint64_t seed = 0;
  int autoplayRuns = 0;
  cli.add_flag("--headless", line.headless, "run without a window");
  // The check runs during parsing, so a missing script ends the process before any GameApp opens a
  // data folder.
  cli.add_option("--script", line.script, "run a scenario script")->check(CLI::ExistingFile);
  cli.add_option("--data-dir", line.options.dataDir, "the persistent-data folder");
  cli.add_option("--settings", settingsFile, "a settings file");
  auto* seedOption = cli.add_option("--seed", seed, "seed the shared random generator");
  cli.add_option("--audio-out", line.options.audioOut,
                 "write what the game plays to this 16-bit WAV file, in game time (headless or in the window)");
  cli.add_option("--window-size", line.windowed.size, "the window's size in pixels, WIDTHxHEIGHT (default 540x960)")
      ->check([](const std::string& v) {
        // CLI11 reads an empty string as accepted and any other text as the error to show. The
        // parsed size is dropped here; windowed.size keeps the text.
        return bm::app::ParseWindowSize(v) ? "" : "expected WIDTHxHEIGHT, e.g. 1280x720";
      });
  cli.add_option("--screenshot", line.windowed.screenshotPath,
                 "save a PNG of the window after --frames frames, then exit");
  cli.add_option("--frames", line.windowed.frames, "frames to run before --screenshot (default 60)")
      ->check(CLI::NonNegativeNumber);
  // The pointer is kept to ask later whether the option was given. PositiveNumber refuses 0 and
  // below, so the bot gets at least one run.
  auto* autoplayOption =
      cli.add_option(
             "--autoplay", autoplayRuns,
             "with --headless: the bot plays N runs and prints one line a run and a JSON summary; it plays on a "
             "fresh temporary data folder (removed afterwards) unless --data-dir is given")
          ->check(CLI::PositiveNumber);
  cli.add_option("--record", line.record,
                 "record the run (scenario runner, autoplay) into this replay file instead of the data folder's "
                 "replays/; the file must not exist yet");
  auto* replayOption = cli.add_option(
      "--replay", line.replay,
      "play a replay back on a temporary data folder and check every stored state: exit 0 when all match, 1 "
      "at the first difference, 2 for a file that cannot be used; in the window at the recorded speed, "
      "with --headless as fast as it goes");
  // One validator for both --policy options, so the bot and the simulated players accept the same
  // names.
  auto policyCheck = CLI::IsMember({"cheapest", "car", "distance"});
  cli.add_option("--policy", line.policyName,
                 "how the bot spends Gold: cheapest (cheapest purchase first), car (save for the next car), distance "
                 "(FUEL first)")
      ->check(policyCheck);
  cli.add_option("--videos", line.videosName, "which offered test videos the bot watches: all, revive, triple, none")
      ->check(CLI::IsMember({"all", "revive", "triple", "none"}));
  auto lapseCheck = CLI::Range(0.0, 600.0);
  cli.add_option(
         "--lapses", line.lapses,
         "autoplay: moments of inattention per minute of driving, 0.8 s each (default 0: the bot never looks away)")
      ->check(lapseCheck);
  cli.add_flag("--json-runs", line.jsonRuns, "autoplay: one JSON object a run instead of the text line");
  cli.add_flag("--soak", line.soak,
               "autoplay: drop the network and fail test videos at random moments, and fail when memory keeps growing");
  cli.add_flag("--json", line.jsonSummary, "autoplay: end with the summary as one JSON line");
  cli.add_flag("--no-record", line.noRecord, "autoplay: do not record the session (the balance tool's players)");
  cli.add_option("--economy", line.economyFile,
                 "autoplay: play with the economy of this file (a simulation only; see balance --print-economy)");
  cli.add_option("--result", line.resultFile,
                 "autoplay: write the lines to this file instead of stdout; it appears once the session has ended");
  cli.add_option("--memory-allowance", line.memoryAllowanceMiB,
                 "soak: MiB the resident memory may grow over its size after the warm-up (default 24)")
      ->check(CLI::PositiveNumber);

  // Collects the balance options with their defaults. It is copied into `line` only if the
  // subcommand was used, so the defaults alone do not select that mode.
  bm::app::BalanceOptions balance;
  auto* balanceCmd = cli.add_subcommand("balance", "simulate many players and write an HTML report of the economy");
  balanceCmd->add_option("--players", balance.players, "independent players (default 50)")->check(CLI::PositiveNumber);
  balanceCmd->add_option("--runs", balance.runs, "runs per player (default 200)")->check(CLI::PositiveNumber);
  balanceCmd->add_option("--policy", balance.policy, "how the players spend Gold: cheapest, car, distance")
      ->check(policyCheck);
  balanceCmd->add_option("--videos", balance.videos, "which offered test videos the players watch")
      ->check(CLI::IsMember({"all", "revive", "triple", "none"}));
  balanceCmd->add_option("--lapses", balance.lapses, "the players' moments of inattention per minute of driving")
      ->check(lapseCheck);
  balanceCmd->add_option("--out", balance.out, "the report file (default balance-report.html)");
  balanceCmd->add_option("--seed", balance.seed, "the first player's seed; player i plays seed + i (default 1)");
  balanceCmd->add_option("--jobs", balance.jobs, "players simulated at once (default: the machine's cores)")
      ->check(CLI::PositiveNumber);
  auto* economyOption = balanceCmd->add_option("--economy", balance.economy,
                                               "an economy file for the simulated players (and player types)");
  // Takes two to eight files in one go; adding --economy as well is a parse error.
  balanceCmd->add_option("--compare", balance.compare, "economy files played side by side on the same seeds")
      ->expected(2, 8)
      ->excludes(economyOption);
  auto* sweepOption = balanceCmd->add_option(
      "--sweep", balance.sweep,
      "one constant over several values, e.g. prices.fixed_price=300,500,800 or cars.prices[2]=2000,3000");
  // CLI11 looks the name up at once, so --compare has to be added before this line.
  sweepOption->excludes("--compare");
  balanceCmd->add_option("--session-runs", balance.sessionRuns, "runs a player plays in one sitting (default 10)")
      ->check(CLI::PositiveNumber);
  balanceCmd
      ->add_option("--stall-runs", balance.stallRuns,
                   "runs in a row without an affordable purchase that the report flags as a stall (default 10)")
      ->check(CLI::PositiveNumber);
  balanceCmd
      ->add_option("--cliff-factor", balance.cliffFactor,
                   "a price more than this many times the one before is flagged as a cliff (default 2)")
      ->check(CLI::Range(1.0, 1000.0));
  balanceCmd->add_flag("--print-economy", line.printEconomy,
                       "print the economy (the built-in one, or --economy FILE's) as an economy file and exit");
  std::string planDir, mergeDir;
  auto* planCmd = balanceCmd->add_subcommand("plan", "write the simulation as independent player jobs for a scheduler");
  planCmd->add_option("dir", planDir, "the plan folder (jobs.txt, plan.json, the economy files, results/)")->required();
  // Options that plan does not know go up to balance, so `balance plan DIR --players 10` works
  // with the option behind the folder.
  planCmd->fallthrough();
  auto* mergeCmd = balanceCmd->add_subcommand("merge", "make the report from a plan folder's results");
  mergeCmd->fallthrough();
  // Merge reads a folder that must exist already, whereas plan accepts a path that does not exist
  // yet.
  mergeCmd->add_option("dir", mergeDir, "the plan folder")->required()->check(CLI::ExistingDirectory);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 raises --help and --version as exceptions too; exit prints the matching text and
    // returns 0 for those two and another code for a real error.
    return cli.exit(e);
  }

  line.replayGiven = replayOption->count() > 0;
  // A subcommand tests true once it was parsed. Plan and merge sit below balance, so using one of
  // them sets line.balance too, and RunMode reaches RunBalanceMode for all three.
  if (*balanceCmd) line.balance = balance;
  if (*planCmd) line.planDir = planDir;
  if (*mergeCmd) line.mergeDir = mergeDir;
  // Each argument is quoted by itself and joined with a space. A fixed name replaces argv[0], so
  // the text does not depend on where the program is installed.
  for (int i = 0; i < argc; ++i) line.command += (i ? " " : "") + bm::app::ShellQuoted(i ? argv[i] : "brindlemoor");
  if (*seedOption) line.seed = seed;
  if (*autoplayOption) line.autoplayRuns = autoplayRuns;
  // Scripted and screenshot runs keep the headless seeding, so they play the same with or
  // without a window; only interactive play draws a fresh seed.
  line.options.headless = line.headless || !line.script.empty() || !line.windowed.screenshotPath.empty();
  if (!settingsFile.empty()) line.options.settingsFile = settingsFile;
  line.options.seed = line.seed;
  return std::nullopt;
}

// A fresh folder for a bot's save, so that autoplay never touches the player's own progress:
// under $TMPDIR, or in memory (/dev/shm) where there is one, since a simulated player keeps nothing.
std::string MakeTempDataDir() {
  // A TMPDIR that is set but empty counts as unset. TMPDIR wins over /dev/shm, and /tmp is the
  // last resort.
  const char* tmp = std::getenv("TMPDIR");
  std::error_code ec;
  const std::string base = tmp && *tmp ? tmp : std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/brindlemoor-autoplay-XXXXXX";
  // mkdtemp replaces the six X in place and creates the folder, so afterwards `pattern` holds the
  // real name. It needs the writable buffer for that.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary data folder in " + pattern);
  return pattern;
}

// Every run is recorded: into --record FILE, else a new file in the data folder's replays/. A
// replay that cannot be made stops the run only when it was asked for by name.
std::unique_ptr<bm::app::ReplayRecorder> StartRecording(bm::app::GameApp& app, const CommandLine& line,
                                                        const char* mode, bool windowed) {
  // The result may be null, so callers test it before use. They declare it after the app it refers
  // to, so that it is destroyed first.
  try {
    const std::string path = line.record.empty() ? bm::app::NewReplayPath() : line.record;
    return std::make_unique<bm::app::ReplayRecorder>(app, path, mode, windowed);
  } catch (const std::exception& e) {
    // Thrown on to RunMode, which ends with exit code 2; a recording that was not named is given
    // up with a warning and the game plays on.
    if (!line.record.empty()) throw;
    bm::log::Warn("this run is not recorded: {}", e.what());
    return nullptr;
  }
}

// "Report a problem" writes its file into the data folder and shows where.
void InstallProblemReports() {
  // The function runs when a report is made, not now, so it takes the screen size of that moment.
  // The last two values are a pixel ratio of 1 and the empty user agent of a desktop.
  bm::sdk::ProblemReporter::Install([] {
    return bm::app::SaveProblemReport({"desktop", bm::engine::Screen::width, bm::engine::Screen::height, 1.0, ""});
  });
}

// Opens no GameApp of its own: PlayReplay builds one on a temporary folder from the replay's
// header. The launch options are not passed on, so --data-dir, --settings and --seed have no
// effect here.
int RunReplayMode(const CommandLine& line) {
  if (!line.script.empty() || line.autoplayRuns || !line.record.empty() || !line.windowed.screenshotPath.empty()) {
    std::cerr << "--replay plays a replay by itself: drop --script, --autoplay, --record and --screenshot\n";
    return 2;
  }
  if (line.replay.empty()) {
    std::cerr << "--replay needs the path of a replay file\n";
    return 2;
  }
  return bm::app::PlayReplay(line.replay, !line.headless, bm::content::BuildMainScene, std::cerr);
}

// Needs line.balance to be set. When several are asked for, --print-economy wins over plan, plan
// over merge, and merge over a direct simulation. It catches its own exceptions because RunMode
// calls it outside its try block.
int RunBalanceMode(const CommandLine& line) {
  const bm::app::BalanceOptions& balance = *line.balance;
  try {
    if (line.printEconomy) {
      const bm::app::EconomyFile file =
          balance.economy.empty() ? bm::app::EconomyFile{} : bm::app::LoadEconomyFile(balance.economy);
      std::cout << bm::app::PrintEconomyFile(
          file, balance.economy.empty() ? "Brindlemoor " + std::string(bm::kGameVersion) + ": the built-in economy"
                                        : "Brindlemoor economy from " + balance.economy);
      return 0;
    }
    if (line.planDir) {
      bm::app::WritePlan(balance, line.command, *line.planDir, std::cerr);
      return 0;
    }
    if (line.mergeDir) return bm::app::MergePlan(*line.mergeDir, balance.out, line.command, std::cerr);
    return bm::app::RunBalance(balance, line.command, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "balance: " << e.what() << '\n';
    return 2;
  }
}

// The order of the steps matters: conflicting options are refused first, then the economy file is
// loaded, and only then is a folder made, so a refused command leaves nothing on disk. Exceptions
// pass through to RunMode, with the guard below tidying up on the way.
int RunAutoplayMode(CommandLine& line) {
  if (!line.headless) {
    std::cerr << "--autoplay plays headless: add --headless\n";
    return 2;
  }
  if (!line.script.empty()) {
    std::cerr << "--autoplay and --script do not go together\n";
    return 2;
  }
  if (line.noRecord && !line.record.empty()) {
    std::cerr << "--no-record and --record do not go together\n";
    return 2;
  }
  // The bot is a simulated player: its files need no protection against a power cut.
  bm::storage::SetSyncing(false);
  // The simulated player's economy, checked before any folder is made; the game's own modes
  // never get here.
  if (!line.economyFile.empty()) bm::economy::SimulateWith(bm::app::LoadEconomyFile(line.economyFile).economy);
  // A reference, not a copy: the folder and seed chosen below have to reach the GameApp and the
  // guard.
  bm::app::LaunchOptions& options = line.options;
  // Must be read before the next line fills dataDir. Afterwards a folder made here and one given
  // with --data-dir look alike, and only the first may be deleted.
  const bool ownFolder = options.dataDir.empty();
  if (ownFolder) options.dataDir = MakeTempDataDir();
  bm::app::AutoplayOptions autoplay;
  autoplay.runs = *line.autoplayRuns;
  // Without --seed the bot plays with seed 1 rather than a fresh one, and the next line gives the
  // game the same seed.
  autoplay.seed = line.seed.value_or(1);
  options.seed = autoplay.seed;
  // The dereferences here and on the next line rely on ParseCommandLine, which lets through only
  // the names in its lists. A name added there must be known to these parsers too.
  autoplay.policy = *bm::app::ParseSpendPolicy(line.policyName);
  autoplay.videos = *bm::app::ParseVideoChoice(line.videosName);
  autoplay.jsonRuns = line.jsonRuns;
  autoplay.soak = line.soak;
  autoplay.lapsesPerMinute = line.lapses;
  autoplay.memoryAllowanceKiB = line.memoryAllowanceMiB * 1024;
  autoplay.jsonSummary = line.jsonSummary;
  // A folder of our own that nothing was played into (the game or the recording could not start)
  // holds nothing worth keeping; in /dev/shm it would hold memory until the machine restarts.
  struct RemoveOnThrow {
    // Null when the user chose the folder; the destructor then does nothing.
    const std::string* dir;
    ~RemoveOnThrow() {
      // The count is above 0 here when an exception is unwinding the stack. A normal return with a
      // failing code does not count, so that folder stays. The guard is declared before the result
      // file and the app, so it runs after both are destroyed and no longer use the folder.
      if (dir && std::uncaught_exceptions() > 0) {
        std::error_code ec;
        std::filesystem::remove_all(*dir, ec);
      }
    }
  } removeOnThrow{ownFolder ? &options.dataDir : nullptr};
  bm::app::ResultFile result(line.resultFile);
  int rc = 0;
  {
    // The block around the app ends its life, and that of the recorder and the bot, before the
    // result is closed and the folder removed.
    bm::app::GameApp app(options, bm::content::BuildMainScene);
    // The bot's lines go to stdout; only warnings and errors of the game to the console.
    bm::log::SetConsoleLevel(bm::log::Level::kWarn);
    auto recording = line.noRecord ? nullptr : StartRecording(app, line, "autoplay", false);
    // Null either because of --no-record or because an unnamed recording could not start; the bot
    // then gets no replay path.
    if (recording) autoplay.replayPath = recording->path();
    bm::app::FileSaveView save;
    bm::app::Autoplay bot(app, autoplay, save, result.stream(std::cout), std::cerr);
    rc = bot.Run();
  }
  // Reached when the session ended without an exception, whatever its code; a throw from the block
  // skips it.
  result.Close();
  if (ownFolder) {
    // A failed session keeps its folder, so the save, log and replay can be examined. After a good
    // one, a failure to remove the folder is ignored and does not change the exit code. A folder
    // given with --data-dir is left alone in both cases.
    if (rc == 0) {
      std::error_code ec;
      std::filesystem::remove_all(options.dataDir, ec);
    } else {
      std::cerr << "autoplay: the save, the log and the replay stay in " << options.dataDir << '\n';
    }
  }
  return rc;
}

// With a window: play, or let the script drive the visible game, or take the screenshot.
int RunWindowedMode(CommandLine& line) {
  bm::app::GameApp app(line.options, bm::content::BuildMainScene);
  // The recording is marked by what drives the game, so a screenshot run without a script is
  // marked "play".
  auto recording = StartRecording(app, line, line.script.empty() ? "play" : "script", true);
  InstallProblemReports();
  line.windowed.script = line.script;
  return bm::app::RunWindowed(app, line.windowed);
}

int RunHeadlessScriptMode(const CommandLine& line) {
  bm::app::GameApp app(line.options, bm::content::BuildMainScene);
  auto recording = StartRecording(app, line, "script", false);
  InstallProblemReports();
  // Comes after StartRecording, so the recorder is in place when the game starts; playback starts
  // its game at a Start record in the same way.
  app.Start();
  bm::app::ScenarioRunner runner(app, std::cout);
  // Added before the file runs, so that its lines can use the command.
  bm::app::AddHeadlessScreenshotCommand(runner);
  return runner.RunFile(line.script);
}

// The order of the tests decides when a command asks for several things: balance, replay,
// autoplay, the window, then a headless script. Wrong combinations and exceptions both give 2,
// which keeps them apart from the 1 of a replay that differs.
int RunMode(CommandLine& line) {
  if (line.balance) return RunBalanceMode(line);
  // Refused rather than ignored, since the other modes do not read these three options. Balance
  // has returned by now and has an --economy of its own.
  if (!line.autoplayRuns && (!line.economyFile.empty() || !line.resultFile.empty() || line.jsonSummary)) {
    std::cerr << "--economy, --result and --json go with --autoplay\n";
    return 2;
  }
  try {
    if (line.headless && !line.windowed.screenshotPath.empty()) {
      std::cerr << "--screenshot needs the window: drop --headless\n";
      return 2;
    }
    // Tested ahead of autoplay and the window, so that RunReplayMode gets to see a command that
    // also asks for those and can refuse it.
    if (line.replayGiven) return RunReplayMode(line);
    if (line.autoplayRuns) return RunAutoplayMode(line);
    if (!line.headless) return RunWindowedMode(line);
    if (!line.script.empty()) return RunHeadlessScriptMode(line);
    // The data folder and settings are checked before saying there is nothing to do.
    bm::app::GameApp app(line.options, bm::content::BuildMainScene);
    std::cerr << "nothing to do headless: give --script FILE or --autoplay N\n";
    return 2;
  } catch (const std::exception& e) {
    bm::log::Error("{}", e.what());
    return 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line;
  // The test is whether there is a code, not its value: --help gives a 0 that must end the process
  // too.
  if (const auto done = ParseCommandLine(argc, argv, line)) return *done;
  return RunMode(line);
}
