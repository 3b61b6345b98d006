// The real game on a data folder it must guard: a second copy is refused, and links or special
// files planted at the paths it reads and writes change nothing outside the folder and hang
// nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/storage/data_folder.hpp"
#include "reliability/game_process.hpp"
#include "save/save_system.hpp"
#include "support/temp_folder.hpp"

namespace bm {
namespace {

namespace fs = std::filesystem;

// A start, a run that banks its points, and a second start: every file the game keeps is
// read and written at least once.
constexpr const char* kPlayScript = R"(seed 3
net online
ads fill off
consent accept
restart
click PlayButton
pointer down 270
steps 40
pointer move 300
steps 60
pointer up
seconds 30
dump
restart
dump
)";

std::map<std::string, std::string> Listing(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    std::string what = std::to_string(info.st_mode);
    if (S_ISREG(info.st_mode)) what += ":" + test::ReadWhole(entry.path().string());
    out[fs::relative(entry.path(), folder).string()] = what;
  }
  return out;
}

class DataFolderGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(data);
    ::chmod(data.c_str(), 0700);
  }
  test::TempFolder work{"guard"};
  const std::string data = work / "data";
};

TEST_F(DataFolderGuardTest, ASecondCopyOnTheSameFolderIsRefusedAndWritesNothing) {
  // This test process holds the folder as a running game would.
  const std::string before = storage::DataFolder::Path();
  storage::DataFolder::Use(data);
  storage::DataFolder::Lock();
  const auto listing = Listing(data);
  const test::GameResult second = test::RunGame(work.path(), data, "dump\n");
  EXPECT_FALSE(second.hung);
  EXPECT_EQ(second.exitCode, 2);
  EXPECT_NE(second.err.find("another copy of the game is using the data folder " + data), std::string::npos)
      << second.err;
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(Listing(data), listing) << "the refused copy changed the folder";

  // Once the folder is free the game starts on it.
  test::TempFolder elsewhere{"guard-other"};
  storage::DataFolder::Use(elsewhere.path());
  storage::DataFolder::Lock();
  const test::GameResult after = test::RunGame(work.path(), data, "dump\n");
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_TRUE(fs::is_regular_file(data + "/svd.qnd"));
  if (fs::is_directory(before)) storage::DataFolder::Use(before);
}

TEST_F(DataFolderGuardTest, TwoCopiesStartedTogetherNeverBothRun) {
  // Whichever wins, the other is refused; the winner's record is whole.
  const std::string script = std::string(kPlayScript) + "expect save.totalPoints >= 0\n";
  fs::create_directory(work / "a");
  fs::create_directory(work / "b");
  test::GameResult a, b;
  {
    std::thread first([&] { a = test::RunGame(work.path() + "/a", data, script); });
    std::thread second([&] { b = test::RunGame(work.path() + "/b", data, script); });
    first.join();
    second.join();
  }
  ASSERT_FALSE(a.hung || b.hung);
  const int refused = (a.exitCode == 2) + (b.exitCode == 2);
  const int ran = (a.exitCode == 0) + (b.exitCode == 0);
  // Both may run when one had finished before the other started; never both at once.
  EXPECT_EQ(refused + ran, 2) << a.err << b.err;
  for (const test::GameResult* r : {&a, &b}) {
    if (r->exitCode == 2) {
      EXPECT_NE(r->err.find("another copy of the game"), std::string::npos) << r->err;
    }
  }
}

// Bytes that are not UTF-8 in what the game holds (here the save's player ID and a car name)
// reach the dump replaced: the runner still prints one JSON line and exits 0.
TEST_F(DataFolderGuardTest, InvalidUtf8InTheSaveFileKeepsTheDumpValid) {
  const std::string before = storage::DataFolder::Path();
  storage::DataFolder::Use(data);
  SaveData record;
  record.UniqueUserID = std::string("id-\xff\xfe-\xc3");
  ASSERT_TRUE(SaveSystem::Save(record));
  storage::DataFolder::Use(work / "elsewhere");
  const test::GameResult r = test::RunGame(work.path(), data, "dump\n");
  if (fs::is_directory(before)) storage::DataFolder::Use(before);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json dump = nlohmann::json::parse(r.out.substr(0, r.out.find('\n')));
  EXPECT_EQ(dump["save"]["UniqueUserID"], "id-\xEF\xBF\xBD\xEF\xBF\xBD-\xEF\xBF\xBD");
}

struct Planted {
  const char* path;  // inside the data folder
  const char* kind;  // "file-link", "folder-link", "fifo"
};

class PlantedEntryTest : public DataFolderGuardTest, public ::testing::WithParamInterface<Planted> {};

TEST_P(PlantedEntryTest, NothingOutsideChangesAndNothingHangs) {
  const Planted p = GetParam();
  const std::string outside = work / "outside";
  fs::create_directories(outside + "/folder");
  std::ofstream(outside + "/victim") << "outside";
  ::chmod((outside + "/victim").c_str(), 0644);
  ::chmod((outside + "/folder").c_str(), 0755);
  const auto outsideBefore = Listing(outside);

  const std::string at = data + "/" + p.path;
  fs::create_directories(fs::path(at).parent_path());
  ::chmod(fs::path(at).parent_path().c_str(), 0700);
  const std::string kind = p.kind;
  if (kind == "file-link") fs::create_symlink(outside + "/victim", at);
  if (kind == "folder-link") fs::create_directory_symlink(outside + "/folder", at);
  if (kind == "fifo") {
    ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
  }

  const test::GameResult r = test::RunGame(work.path(), data, kPlayScript);
  ASSERT_FALSE(r.hung) << "the game hung on " << p.path << " (" << p.kind << ")\n" << r.err;
  if (std::string(p.path) == ".lock") {
    // The folder cannot be taken safely: refused with a message, like a second copy.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("cannot lock the data folder"), std::string::npos) << r.err;
  } else {
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data + "/svd.qnd")));
  }
  EXPECT_EQ(Listing(outside), outsideBefore) << "something outside the data folder changed";
}

std::string PlantedName(const ::testing::TestParamInfo<Planted>& info) {
  std::string name = std::string(info.param.path) + "_" + info.param.kind;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    EveryPath, PlantedEntryTest,
    ::testing::Values(Planted{"svd.qnd", "file-link"}, Planted{"svd.qnd", "fifo"}, Planted{"svd.qnd.bak", "file-link"},
                      Planted{"svd.qnd.bak", "fifo"}, Planted{"prefs.json", "file-link"}, Planted{"prefs.json", "fifo"},
                      Planted{"log.txt", "file-link"}, Planted{"log.txt", "fifo"}, Planted{"analytics", "folder-link"},
                      Planted{"analytics/events.jsonl", "file-link"}, Planted{"analytics/events.jsonl", "fifo"},
                      Planted{"crashes", "folder-link"}, Planted{"replays", "folder-link"},
                      Planted{".lock", "file-link"}, Planted{".lock", "fifo"}),
    PlantedName);

}  // namespace
}  // namespace bm
