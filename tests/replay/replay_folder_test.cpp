// The data folder's replays/: each new recording gets a fresh name there, and only the newest
// 20 recordings are kept, so the folder cannot grow without end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/replay_recorder.hpp"
#include "platform/storage/data_folder.hpp"
#include "support/temp_folder.hpp"

namespace bm::app {
namespace {

namespace fs = std::filesystem;

class ReplayFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = storage::DataFolder::Path();
    storage::DataFolder::Use(folder_.path());
    fs::create_directory(folder_ / "replays");
  }
  void TearDown() override {
    if (fs::is_directory(before_)) storage::DataFolder::Use(before_);
  }

  // Recordings made one a day from 1 January 2026, oldest first.
  std::vector<std::string> Recorded(int count) {
    std::vector<std::string> names;
    for (int day = 1; day <= count; ++day) {
      char name[64];
      std::snprintf(name, sizeof name, "replay-202601%02d-120000-42.bmreplay", day);
      names.push_back(name);
      std::ofstream(folder_ / ("replays/" + names.back())) << "recorded";
    }
    return names;
  }

  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_ / "replays")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempFolder folder_{"replays"};
  std::string before_;
};

TEST_F(ReplayFolderTest, TheNewestTwentyAreKeptCountingTheNewOne) {
  struct Case {
    int recorded;
    int removed;  // the oldest this many
  };
  const Case cases[] = {{0, 0}, {18, 0}, {19, 0}, {20, 1}, {25, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.recorded) + " recorded");
    fs::remove_all(folder_ / "replays");
    fs::create_directory(folder_ / "replays");
    const std::vector<std::string> names = Recorded(c.recorded);
    const std::string path = NewReplayPath();
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(folder_ / "replays"));
    EXPECT_FALSE(fs::exists(path)) << "the new name is taken";
    const std::vector<std::string> kept(names.begin() + c.removed, names.end());
    EXPECT_EQ(Left(), kept);
  }
}

TEST_F(ReplayFolderTest, WhatIsNoRecordingIsLeftAlone) {
  const std::vector<std::string> names = Recorded(20);
  std::ofstream(folder_ / "replays/notes.txt") << "mine";
  std::ofstream(folder_ / "outside.bmreplay") << "mine";
  // A link with a recording's name, and a folder: neither is a recording of ours.
  fs::create_symlink(folder_ / "outside.bmreplay", folder_ / "replays/replay-20250101-000000-1.bmreplay");
  fs::create_directory(folder_ / "replays/replay-20250102-000000-1.bmreplay");
  NewReplayPath();
  std::vector<std::string> expected(names.begin() + 1, names.end());
  expected.insert(expected.begin(),
                  {"notes.txt", "replay-20250101-000000-1.bmreplay", "replay-20250102-000000-1.bmreplay"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Left(), expected);
  EXPECT_TRUE(fs::exists(folder_ / "outside.bmreplay"));
}

}  // namespace
}  // namespace bm::app
