// The game binary: an autoplay session, with the soak's network losses and failing videos,
// recorded with --record plays back with --replay to the same state at every check, and a
// replay that cannot be used is exit 2 with the reason.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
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

Output RunGame(const std::string& args) {
  const std::string command = std::string(BM_GAME_BINARY) + " " + args + " 2>&1";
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
  // --record never writes over a file that is there.
  const Output taken = RunGame("--headless --autoplay 1 --record " + good);
  EXPECT_EQ(taken.code, 2) << taken.text;
}

}  // namespace
}  // namespace bm::app
