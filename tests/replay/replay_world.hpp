#pragma once
// A game process of the test's own, recorded into a replay: a fresh data folder, the device as
// in a new process, and the recorder made before the scene is built.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/game_app.hpp"
#include "app/replay_recorder.hpp"
#include "app/scenario_runner.hpp"
#include "content/main_scene.hpp"
#include "platform/engine/log.hpp"
#include "platform/net/reachability.hpp"
#include "platform/sdk/ad_network.hpp"
#include "platform/sdk/consent_tool.hpp"
#include "support/temp_folder.hpp"

namespace bm::test {

inline void FreshDevice() {
  net::Reachability::Override(std::nullopt);
  net::Reachability::PinAutoAnswer(std::nullopt);
  sdk::LocalAdNetwork::Instance().ResetDevice();
  sdk::ConsentTool::Instance().ResetDevice();
  app::GameApp::ResetProcess();
}

struct RecordedWorld {
  TempFolder folder{"replay"};
  std::string replayPath = folder / "run.bmreplay";
  std::unique_ptr<app::GameApp> app;
  std::unique_ptr<app::ReplayRecorder> recorder;

  explicit RecordedWorld(const std::string& settings = "[network]\nreachability = \"online\"\n",
                         engine::Scene::Builder builder = content::BuildMainScene) {
    FreshDevice();
    std::filesystem::create_directories(folder / "data");
    WriteText(folder / "data/settings.toml", settings);
    app::LaunchOptions options;
    options.dataDir = folder / "data";
    options.seed = 7;
    app = std::make_unique<app::GameApp>(options, std::move(builder));
    recorder = std::make_unique<app::ReplayRecorder>(*app, replayPath, "script", false);
  }
  ~RecordedWorld() { Finish(); }

  // Runs script lines as the scenario runner does (starting the game first); returns the code.
  int Script(const std::string& text) {
    if (!started) {
      app->Start();
      started = true;
    }
    std::ostringstream out;
    app::ScenarioRunner runner(*app, out);
    return runner.RunText(text, "test");
  }
  // Ends the recording and the process.
  void Finish() {
    if (recorder) recorder->Finish();
    recorder.reset();
    app.reset();
  }
  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  bool started = false;
};

}  // namespace bm::test
