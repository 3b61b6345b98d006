// The game's command line: play in a window, run a script headless (or in the window), let the
// bot play, or simulate many players for the balance report.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/autoplay.hpp"
#include "app/balance.hpp"
#include "app/desktop_hooks.hpp"
#include "app/game_app.hpp"
#include "app/scenario_runner.hpp"
#include "content/main_scene.hpp"
#include "platform/engine/log.hpp"

#include <spdlog/sinks/sink.h>

namespace {

// A fresh folder for a bot's save, so that autoplay never touches the player's own progress.
std::string MakeTempDataDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brindlemoor-autoplay-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary data folder in " + pattern);
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Brindlemoor"};
  bm::app::LaunchOptions options;
  bool headless = false;
  std::string script;
  std::string settingsFile;
  uint64_t seed = 0;
  bm::app::WindowedRun windowed;
  int autoplayRuns = 0;
  std::string policyName = "cheapest";
  std::string videosName = "all";
  bool jsonRuns = false;
  bool soak = false;
  int64_t memoryAllowanceMiB = 24;
  double lapses = 0.0;
  cli.add_flag("--headless", headless, "run without a window");
  cli.add_option("--script", script, "run a scenario script")->check(CLI::ExistingFile);
  cli.add_option("--data-dir", options.dataDir, "the persistent-data folder");
  cli.add_option("--settings", settingsFile, "a settings file");
  auto* seedOption = cli.add_option("--seed", seed, "seed the shared random generator");
  cli.add_option("--screenshot", windowed.screenshotPath, "save a PNG of the window after --frames frames, then exit");
  cli.add_option("--frames", windowed.frames, "frames to run before --screenshot (default 60)")
      ->check(CLI::NonNegativeNumber);
  auto* autoplayOption =
      cli.add_option("--autoplay", autoplayRuns,
                     "with --headless: the bot plays N runs and prints one line a run and a JSON summary; it plays on a "
                     "fresh temporary data folder (removed afterwards) unless --data-dir is given")
          ->check(CLI::PositiveNumber);
  auto policyCheck = CLI::IsMember({"cheapest", "car", "distance"});
  cli.add_option("--policy", policyName,
                 "how the bot spends Gold: cheapest (cheapest purchase first), car (save for the next car), distance "
                 "(FUEL first)")
      ->check(policyCheck);
  cli.add_option("--videos", videosName, "which offered test videos the bot watches: all, revive, triple, none")
      ->check(CLI::IsMember({"all", "revive", "triple", "none"}));
  auto lapseCheck = CLI::Range(0.0, 600.0);
  cli.add_option("--lapses", lapses,
                 "autoplay: moments of inattention per minute of driving, 0.8 s each (default 0: the bot never looks away)")
      ->check(lapseCheck);
  cli.add_flag("--json-runs", jsonRuns, "autoplay: one JSON object a run instead of the text line");
  cli.add_flag("--soak", soak,
               "autoplay: drop the network and fail test videos at random moments, and fail when memory keeps growing");
  cli.add_option("--memory-allowance", memoryAllowanceMiB,
                 "soak: MiB the resident memory may grow over its size after the warm-up (default 24)")
      ->check(CLI::PositiveNumber);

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
  CLI11_PARSE(cli, argc, argv);

  if (*balanceCmd) {
    try {
      return bm::app::RunBalance(balance, std::cerr);
    } catch (const std::exception& e) {
      std::cerr << "balance: " << e.what() << '\n';
      return 2;
    }
  }

  // Scripted and screenshot runs keep the headless seeding, so they play the same with or
  // without a window; only interactive play draws a fresh seed.
  options.headless = headless || !script.empty() || !windowed.screenshotPath.empty();
  if (!settingsFile.empty()) options.settingsFile = settingsFile;
  if (*seedOption) options.seed = seed;

  try {
    if (headless && !windowed.screenshotPath.empty()) {
      std::cerr << "--screenshot needs the window: drop --headless\n";
      return 2;
    }
    if (*autoplayOption) {
      if (!headless) {
        std::cerr << "--autoplay plays headless: add --headless\n";
        return 2;
      }
      if (!script.empty()) {
        std::cerr << "--autoplay and --script do not go together\n";
        return 2;
      }
      const bool ownFolder = options.dataDir.empty();
      if (ownFolder) options.dataDir = MakeTempDataDir();
      bm::app::AutoplayOptions autoplay;
      autoplay.runs = autoplayRuns;
      autoplay.seed = *seedOption ? seed : 1;
      options.seed = autoplay.seed;
      autoplay.policy = *bm::app::ParseSpendPolicy(policyName);
      autoplay.videos = *bm::app::ParseVideoChoice(videosName);
      autoplay.jsonRuns = jsonRuns;
      autoplay.soak = soak;
      autoplay.lapsesPerMinute = lapses;
      autoplay.memoryAllowanceKiB = memoryAllowanceMiB * 1024;
      int rc = 0;
      {
        bm::app::GameApp app(options, bm::content::BuildMainScene);
        // The bot's lines go to stdout; only warnings and errors of the game to the console.
        bm::log::Logger().sinks().front()->set_level(spdlog::level::warn);
        bm::app::FileSaveView save;
        bm::app::Autoplay bot(app, autoplay, save, std::cout, std::cerr);
        rc = bot.Run();
      }
      if (ownFolder) {
        if (rc == 0) {
          std::error_code ec;
          std::filesystem::remove_all(options.dataDir, ec);
        } else {
          std::cerr << "autoplay: the save and log stay in " << options.dataDir << '\n';
        }
      }
      return rc;
    }
    bm::app::GameApp app(options, bm::content::BuildMainScene);
    if (!headless) {
      // With a window: play, or let the script drive the visible game.
      windowed.script = script;
      return bm::app::RunWindowed(app, windowed);
    }
    if (!script.empty()) {
      app.Start();
      bm::app::ScenarioRunner runner(app, std::cout);
      bm::app::AddHeadlessScreenshotCommand(runner);
      return runner.RunFile(script);
    }
    std::cerr << "nothing to do headless: give --script FILE or --autoplay N\n";
    return 2;
  } catch (const std::exception& e) {
    bm::log::Error("{}", e.what());
    return 2;
  }
}
