// The real game when its saves cannot be written: a file-size limit and a full disk. The
// player is told, the process lives, the save already on disk stays, and saving works again
// once the cause is gone.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "reliability/game_process.hpp"
#include "support/temp_folder.hpp"

namespace bm {
namespace {

namespace fs = std::filesystem;

// A run that banks its points, then the state.
constexpr const char* kRunScript = R"(seed 3
net online
ads fill off
consent accept
restart
click PlayButton
pointer down 270
steps 40
pointer up
seconds 30
dump
)";

constexpr const char* kAlert = "Progress could not be saved!";

nlohmann::json LastDump(const std::string& out) {
  nlohmann::json last;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = out.substr(start, end - start);
    if (!line.empty() && line[0] == '{') last = nlohmann::json::parse(line);
  }
  return last;
}

int64_t Gold(const nlohmann::json& dump) {
  const nlohmann::json& v = dump["save"]["totalPoints"];
  return v.is_number() ? v.get<int64_t>() : -1;
}

void ExpectToldAndAlive(const test::GameResult& r, const std::string& cause) {
  ASSERT_FALSE(r.hung) << r.err;
  EXPECT_EQ(r.exitCode, 0) << "the game did not live through the failed saves\n" << r.err;
  EXPECT_NE(r.err.find("saving failed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(cause), std::string::npos) << r.err;
  const nlohmann::json dump = LastDump(r.out);
  EXPECT_EQ(dump["texts"]["alertPPText"], kAlert) << "the player was not told";
}

TEST(WriteFailures, AFileSizeLimitIsToldAndTheGameLivesOn) {
  test::TempFolder work{"fsize"};
  const std::string data = work / "data";
  fs::create_directory(data);
  const test::GameResult first = test::RunGame(work.path(), data, kRunScript);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const int64_t gold = Gold(LastDump(first.out));
  ASSERT_GT(gold, 0);
  const std::string saved = test::ReadWhole(data + "/svd.qnd");

  test::GameRun limited;
  limited.work = work.path();
  limited.dataDir = data;
  limited.script = kRunScript;
  limited.fileSizeLimit = 1000;  // smaller than a save record
  const test::GameResult r = test::RunGame(limited);
  ExpectToldAndAlive(r, "File too large");
  EXPECT_EQ(test::ReadWhole(data + "/svd.qnd"), saved) << "the save on disk was damaged";

  // Without the limit the next save goes through.
  const test::GameResult after = test::RunGame(work.path(), data, kRunScript);
  ASSERT_EQ(after.exitCode, 0) << after.err;
  EXPECT_GT(Gold(LastDump(after.out)), gold);
}

// A small file system of its own, filled up, then given room again.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=2m,mode=0700") != 0) {
      GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) ::umount2(mountPoint.c_str(), MNT_DETACH);
  }
  // Takes every free byte.
  void Fill() {
    std::ofstream filler(mountPoint + "/filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  test::TempFolder work{"fulldisk"};
  const std::string mountPoint = work / "disk";
  bool mounted = false;
};

TEST_F(FullDisk, IsToldTheSaveOnDiskStaysAndSavingResumesWithRoom) {
  const std::string data = mountPoint + "/data";
  fs::create_directory(data);
  const test::GameResult first = test::RunGame(work.path(), data, kRunScript);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const int64_t gold = Gold(LastDump(first.out));
  ASSERT_GT(gold, 0);
  const std::string saved = test::ReadWhole(data + "/svd.qnd");

  Fill();
  const test::GameResult full = test::RunGame(work.path(), data, kRunScript);
  ExpectToldAndAlive(full, "No space left on device");
  EXPECT_EQ(test::ReadWhole(data + "/svd.qnd"), saved) << "the save on disk was damaged";

  fs::remove(mountPoint + "/filler");
  const test::GameResult after = test::RunGame(work.path(), data, kRunScript);
  ASSERT_EQ(after.exitCode, 0) << after.err;
  EXPECT_GT(Gold(LastDump(after.out)), gold);
}

}  // namespace
}  // namespace bm
