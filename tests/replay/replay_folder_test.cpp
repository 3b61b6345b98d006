// The data folder's replays/: each new recording gets a fresh name there, and only the newest
// 20 recordings are kept, within a size budget, so the folder cannot grow without end; a
// recording whose process went away without its end is closed at its last check.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/replay_recorder.hpp"
#include "platform/replay/replay_file.hpp"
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

TEST_F(ReplayFolderTest, TheNewestAreKeptWhileTheyFitTheBudget) {
  struct Case {
    uint64_t budget;
    int kept;  // the newest this many of five recordings of 100 bytes
  };
  const Case cases[] = {{300, 3}, {299, 2}, {100, 1}, {99, 0}, {UINT64_MAX, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("a budget of " + std::to_string(c.budget));
    fs::remove_all(folder_ / "replays");
    fs::create_directory(folder_ / "replays");
    const std::vector<std::string> names = Recorded(5);
    for (const std::string& name : names) std::ofstream(folder_ / ("replays/" + name)) << std::string(100, 'r');
    NewReplayPath(c.budget);
    EXPECT_EQ(Left(), std::vector<std::string>(names.end() - c.kept, names.end()));
  }
}

// A recording of one second, cut off after its check as a closed tab leaves it.
replay::Replay OneSecond() {
  replay::Replay r;
  r.header.gameVersion = "1.0.0";
  r.header.mode = "play";
  for (replay::Tag tag : {replay::Tag::Start, replay::Tag::Frame, replay::Tag::Check}) {
    r.records.push_back({});
    r.records.back().tag = tag;
  }
  r.records[1].dt = 1.0f;
  r.records[2].check.second = 1;
  r.records[2].check.frame = 1;
  return r;
}

TEST_F(ReplayFolderTest, ARecordingCutOffIsClosedUnlessItWasJustWritten) {
  const std::string cut = replay::EncodeReplay(OneSecond());
  const fs::path old = folder_ / "replays/replay-20260101-120000-42.bmreplay";
  const fs::path recent = folder_ / "replays/replay-20260102-120000-42.bmreplay";
  std::ofstream(old, std::ios::binary) << cut << "\x11";  // and the frame being written, cut short
  std::ofstream(recent, std::ios::binary) << cut;
  fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  NewReplayPath();
  const replay::Replay closed = replay::ReadReplayFile(old);
  ASSERT_EQ(closed.records.size(), 4u);
  EXPECT_EQ(closed.records.back().tag, replay::Tag::End);
  EXPECT_EQ(closed.records[2].check.second, 1u);
  std::ifstream in(recent, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), cut) << "another page may still be recording it";
}

}  // namespace
}  // namespace bm::app
