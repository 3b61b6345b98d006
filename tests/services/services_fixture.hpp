#pragma once
// A fresh device and process for each test: an empty data folder, the services' settings, a
// scene, every process value at its start, and the log captured from the start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/android/activity.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/engine/scene.hpp"
#include "platform/sdk/consent_tool.hpp"
#include "platform/settings/settings.hpp"
#include "platform/storage/data_folder.hpp"
#include "platform/storage/prefs.hpp"
#include "save/save_system.hpp"
#include "services/service_settings.hpp"
#include "support/temp_folder.hpp"

namespace bm::test {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string BundledFeeds() { return (std::filesystem::path(BM_SOURCE_DIR) / "feeds").string(); }

class ServicesTest : public ::testing::Test {
 protected:
  ServicesTest() {
    storage::DataFolder::Use(data_.path());
    NewProcess();
    sdk::ConsentTool::Instance().ResetDevice();
    settings_ = settings::Settings::Defaults(BundledFeeds());
    ApplySettings();
    log::ClearCaptured();
  }
  ~ServicesTest() override {
    scene_.Clear();
    android::Activity::Current().WaitIdle();
    engine::ProcessValues::ResetAll();
  }

  void ApplySettings() { services::ServiceSettings::Use(settings_); }

  // Ends the process and starts a new one on the same data folder.
  void NewProcess() {
    scene_.Clear();
    engine::ProcessValues::ResetAll();
    storage::Prefs::ResetForNewProcess();
    scene_.ResetClock();
  }

  template <class T>
  T& Add(const std::string& objectName) {
    return scene_.CreateObject(objectName).AddComponent<T>();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene_.RunFrame(1.0f / 60.0f);
  }

  // Runs frames (with a little real time for the servers and threads) until done() holds.
  bool FramesUntil(const std::function<bool()>& done, std::chrono::seconds guard = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + guard;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Every log line so far (the capture is drained into the test's own list).
  const std::vector<std::string>& Log() {
    for (auto& line : log::TakeCaptured()) log_.push_back(std::move(line));
    return log_;
  }
  // Forgets every line so far.
  void ClearLog() {
    log::ClearCaptured();
    log_.clear();
  }
  bool Logged(const std::string& part) {
    const auto& lines = Log();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  int CountLogged(const std::string& exact) {
    const auto& lines = Log();
    return static_cast<int>(std::count(lines.begin(), lines.end(), exact));
  }
  // Index of the first line containing part, or -1.
  int LogIndex(const std::string& part) {
    const auto& lines = Log();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find(part) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
  }

  std::string DataPath(const std::string& name) const { return data_.path() + "/" + name; }

  TempFolder data_;
  settings::Settings settings_;
  engine::Scene scene_;
  std::vector<std::string> log_;
};

}  // namespace bm::test
