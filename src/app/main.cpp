// The game's command line: play in a window, run a script headless (or in the window), or let
// the bot play.
#include <CLI/CLI.hpp>

#include <iostream>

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
  cli.add_flag("--headless", headless, "run without a window");
  cli.add_option("--script", script, "run a scenario script")->check(CLI::ExistingFile);
  cli.add_option("--data-dir", options.dataDir, "the persistent-data folder");
  cli.add_option("--settings", settingsFile, "a settings file");
  auto* seedOption = cli.add_option("--seed", seed, "seed the shared random generator");
  CLI11_PARSE(cli, argc, argv);

  options.headless = headless;
  if (!settingsFile.empty()) options.settingsFile = settingsFile;
  if (*seedOption) options.seed = seed;

  try {
    bm::app::GameApp app(options, bm::content::BuildMainScene);
    if (!script.empty()) {
      app.Start();
      bm::app::ScenarioRunner runner(app, std::cout);
      return runner.RunFile(script);
    }
    std::cerr << "nothing to do: give --script FILE (a window build is needed to play)\n";
    return 2;
  } catch (const std::exception& e) {
    bm::log::Error("{}", e.what());
    return 2;
  }
}
