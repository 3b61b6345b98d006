#pragma once
// A fresh process of the real game for one test: a throw-away data folder whose settings say the
// device is online and consent was given, and the Android side reset before and after.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "app/game_app.hpp"
#include "desktop_test_support.hpp"
#include "platform/android/activity.hpp"

namespace bm::test {

class GameFixture : public ::testing::Test {
 protected:
  explicit GameFixture(uint64_t seed) : seed_(seed) {}

  void SetUp() override {
    ForgetEarlierTests();
    app::GameApp::ResetProcess();
    android::Activity::ResetForNewProcess();
    const std::string settings = dir / "settings.toml";
    std::ofstream(settings) << "[network]\nreachability = \"online\"\n[consent]\nanswer = \"accept\"\n";
    options.dataDir = dir / "data";
    options.settingsFile = settings;
    options.seed = seed_;
  }
  void TearDown() override { android::Activity::ResetForNewProcess(); }

  TempFolder dir;
  app::LaunchOptions options;

 private:
  uint64_t seed_;
};

}  // namespace bm::test
