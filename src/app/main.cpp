// The game's command line: play in a window, run a script headless (or in the window), or let
// the bot play.
#include <CLI/CLI.hpp>

#include <iostream>

#include "app/desktop_hooks.hpp"
#include "app/game_app.hpp"
#include "app/scenario_runner.hpp"
#include "content/main_scene.hpp"
#include "platform/engine/log.hpp"

int main(int argc, char** argv) {
  CLI::App cli{"Brindlemoor"};
  bm::app::LaunchOptions options;
  bool headless = false;
  std::string script;
  std::string settingsFile;
  uint64_t seed = 0;
  bm::app::WindowedRun windowed;
  cli.add_flag("--headless", headless, "run without a window");
  cli.add_option("--script", script, "run a scenario script")->check(CLI::ExistingFile);
  cli.add_option("--data-dir", options.dataDir, "the persistent-data folder");
  cli.add_option("--settings", settingsFile, "a settings file");
  auto* seedOption = cli.add_option("--seed", seed, "seed the shared random generator");
  cli.add_option("--screenshot", windowed.screenshotPath, "save a PNG of the window after --frames frames, then exit");
  cli.add_option("--frames", windowed.frames, "frames to run before --screenshot (default 60)")
      ->check(CLI::NonNegativeNumber);
  CLI11_PARSE(cli, argc, argv);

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
    std::cerr << "nothing to do headless: give --script FILE\n";
    return 2;
  } catch (const std::exception& e) {
    bm::log::Error("{}", e.what());
    return 2;
  }
}
