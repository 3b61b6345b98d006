// The game binary: an autoplay session, with the soak's network losses and failing videos,
// recorded with --record plays back with --replay to the same state at every check, and a
// replay that cannot be used is exit 2 with the reason.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/replay/replay_file.hpp"
#include "support/temp_folder.hpp"

namespace bm::app {
namespace {

struct Output {
  int code = -1;
  std::string text;  // stdout and stderr
};

// direct = false: `args` is the whole command line.
Output RunGame(const std::string& args, bool direct = true) {
  const std::string command = (direct ? std::string(BM_GAME_BINARY) + " " : std::string()) + args + " 2>&1";
  Output o;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return o;
  std::array<char, 4096> chunk{};
  while (size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) o.text.append(chunk.data(), n);
  const int status = ::pclose(pipe);
  o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

TEST(ReplayBinary, AnAutoplaySessionPlaysBackToTheSameStateAtEveryCheck) {
  test::TempFolder folder("replay-bin");
  const std::string file = folder / "autoplay.bmreplay";
  const Output played = RunGame("--headless --autoplay 3 --soak --seed 4 --record " + file);
  ASSERT_EQ(played.code, 0) << played.text;
  const Output back = RunGame("--headless --replay " + file);
  EXPECT_EQ(back.code, 0) << back.text;
  EXPECT_NE(back.text.find("every check matched"), std::string::npos) << back.text;
}

TEST(ReplayBinary, AReplayThatCannotBeUsedIsExitTwoWithTheReason) {
  test::TempFolder folder("replay-bin");
  const std::string good = folder / "good.bmreplay";
  ASSERT_EQ(RunGame("--headless --autoplay 1 --record " + good).code, 0);
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto write = [&folder](const char* name, const std::string& data) {
    std::ofstream(folder / name, std::ios::binary) << data;
    return folder / name;
  };
  std::string newer = bytes;
  newer[sizeof replay::kMagic] = static_cast<char>(replay::kFormatVersion + 1);
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {write("cut.bmreplay", bytes.substr(0, bytes.size() / 2)), "truncated"},
      {write("newer.bmreplay", newer), "made by a newer game"},
      {write("text.bmreplay", "seconds 3\n"), "not a replay file"},
      {folder / "missing.bmreplay", "no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Output o = RunGame("--headless --replay " + c.path);
    EXPECT_EQ(o.code, 2) << o.text;
    EXPECT_NE(o.text.find("replay " + c.path + ": "), std::string::npos) << o.text;
    EXPECT_NE(o.text.find(c.reason), std::string::npos) << o.text;
  }
  // A path that is no replay file is refused before any data folder is made or opened.
  const std::string home = folder / "home";
  std::filesystem::create_directory(home);
  for (const std::string& path : {std::string("''"), folder.path(), folder / "missing.bmreplay"}) {
    SCOPED_TRACE(path);
    const Output o =
        RunGame("env XDG_DATA_HOME=" + home + " TMPDIR=" + home + " " + BM_GAME_BINARY + " --headless --replay " + path,
                /*direct=*/false);
    EXPECT_EQ(o.code, 2) << o.text;
    EXPECT_FALSE(std::filesystem::exists(home + "/brindlemoor")) << o.text;
    std::filesystem::remove_all(home + "/brindlemoor");
  }
  // --record never writes over a file that is there, and the bot's own folder, which nothing was
  // played into, goes with the refusal.
  const std::string tmp = folder / "tmp";
  std::filesystem::create_directory(tmp);
  const Output taken =
      RunGame("env TMPDIR=" + tmp + " " + BM_GAME_BINARY + " --headless --autoplay 1 --record " + good, false);
  EXPECT_EQ(taken.code, 2) << taken.text;
  EXPECT_TRUE(std::filesystem::is_empty(tmp)) << taken.text;
}

TEST(ReplayBinary, AReplayRefusedInPlaybackLeavesNoTemporaryFolderBehind) {
  test::TempFolder folder("replay-bin");
  const std::string good = folder / "good.bmreplay";
  ASSERT_EQ(RunGame("--headless --autoplay 1 --record " + good).code, 0);
  // A check before the first frame that claims another second: found damaged as soon as the
  // game is set up to play it.
  replay::Replay r = replay::ReadReplayFile(good);
  auto start = std::find_if(r.records.begin(), r.records.end(),
                            [](const replay::Record& rec) { return rec.tag == replay::Tag::Start; });
  auto check = std::find_if(r.records.begin(), r.records.end(),
                            [](const replay::Record& rec) { return rec.tag == replay::Tag::Check; });
  ASSERT_TRUE(start != r.records.end() && check != r.records.end());
  replay::Record early = *check;
  early.check.second = 7;
  r.records.insert(std::next(start), early);
  const std::string damaged = folder / "damaged.bmreplay";
  std::ofstream(damaged, std::ios::binary) << replay::EncodeReplay(r);
  const std::string tmp = folder / "tmp";
  std::filesystem::create_directory(tmp);
  // The crash reporter's start-up check ran on beside the removal about one time in two.
  for (int i = 0; i < 12; ++i) {
    const Output o = RunGame("env TMPDIR=" + tmp + " " + BM_GAME_BINARY + " --headless --replay " + damaged, false);
    ASSERT_EQ(o.code, 2) << o.text;
    ASSERT_NE(o.text.find("damaged"), std::string::npos) << o.text;
    ASSERT_TRUE(std::filesystem::is_empty(tmp)) << "after playback " << i + 1;
  }
}

}  // namespace
}  // namespace bm::app
