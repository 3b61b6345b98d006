// The persistent-data folder: where it is, what is created, and what is left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/engine/log.hpp"
#include "platform/storage/data_folder.hpp"
#include "platform/storage/durable_file.hpp"
#include "support/temp_dir.hpp"

namespace bm::storage {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the scope; restores the old value after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class DataFolderTest : public ::testing::Test {
 protected:
  // Back to the folder of before, unless it never existed (nothing is made in the real home).
  void TearDown() override {
    if (fs::is_directory(previous_)) DataFolder::Use(previous_);
  }
  const std::string previous_ = DataFolder::Path();
  test::TempFolder dir_;
};

TEST_F(DataFolderTest, DefaultIsUnderXdgDataHomeElseUnderHome) {
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/xdg/data");
    EXPECT_EQ(DataFolder::DefaultPath(), "/xdg/data/brindlemoor");
  }
  ScopedEnv home("HOME", "/home/player");
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv xdg("XDG_DATA_HOME", unset);
    EXPECT_EQ(DataFolder::DefaultPath(), "/home/player/.local/share/brindlemoor");
  }
}

TEST_F(DataFolderTest, EmptyChoiceUsesTheDefault) {
  ScopedEnv xdg("XDG_DATA_HOME", dir_.path().c_str());
  DataFolder::Use("");
  EXPECT_EQ(DataFolder::Path(), dir_ / "brindlemoor");
  EXPECT_TRUE(fs::is_directory(dir_ / "brindlemoor"));
}

TEST_F(DataFolderTest, AMissingFolderIsCreatedForTheUserOnlyWithoutLeftovers) {
  const std::string folder = dir_ / "a/b/data";
  DataFolder::Use(folder + "//");
  EXPECT_EQ(DataFolder::Path(), folder) << "no trailing separator";
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_TRUE(fs::is_empty(folder)) << "the write probe is removed";
}

// A folder the player names may be shared (a home folder, /tmp): its mode is not ours to change.
TEST_F(DataFolderTest, AnExistingFolderKeepsItsMode) {
  const std::string folder = dir_ / "shared";
  fs::create_directory(folder);
  ::chmod(folder.c_str(), 01777);
  DataFolder::Use(folder);
  EXPECT_EQ(ModeOf(folder), 01777u);
}

TEST_F(DataFolderTest, AFolderThatCannotBeMadeIsAClearError) {
  test::WriteText(dir_ / "file", "x");
  const std::string folder = dir_ / "file/sub";
  try {
    DataFolder::Use(folder);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(folder), std::string::npos) << e.what();
  }
  EXPECT_EQ(DataFolder::Path(), previous_) << "a failed choice changes nothing";
}

// The folder is ours once locked: what a dead writer left half-written goes, nothing else does.
TEST_F(DataFolderTest, LockingRemovesTemporaryFilesLeftByADeadWriter) {
  const std::string folder = dir_ / "data";
  DataFolder::Use(folder);
  for (const char* name : {"svd.qnd.tmp-a1B2c3", "prefs.json.tmp-XyZ789", "svd.qnd", "notes.tmp", "svd.qnd.tmp-toolong",
                           "svd.qnd.tmp-short"}) {
    test::WriteText(folder + "/" + name, "x");
  }
  DataFolder::Lock();
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  // Six characters after ".tmp-", as the writers make them; five or seven are someone else's.
  const std::vector<std::string> expected = {".lock", "notes.tmp", "svd.qnd", "svd.qnd.tmp-short",
                                             "svd.qnd.tmp-toolong"};
  EXPECT_EQ(left, expected);
}

// The lock is held by one open file: taking the folder again keeps it, and moving to another
// folder lets the first go, so another copy of the game may take it.
TEST_F(DataFolderTest, TheLockIsKeptWhenTakenAgainAndReleasedForAnotherFolder) {
  const std::string first = dir_ / "first";
  DataFolder::Use(first);
  DataFolder::Lock();
  EXPECT_NO_THROW(DataFolder::Lock());
  FileError error;
  EXPECT_EQ(LockFile(first + "/.lock", error), -1);
  EXPECT_EQ(error.code, EWOULDBLOCK);

  DataFolder::Use(dir_ / "second");
  DataFolder::Lock();
  const int fd = LockFile(first + "/.lock", error);
  EXPECT_GE(fd, 0) << error.message;
  if (fd >= 0) ::close(fd);
}

TEST_F(DataFolderTest, AFolderOthersCanWriteIsWarnedAbout) {
  const std::string folder = dir_ / "shared";
  fs::create_directory(folder);
  for (const mode_t mode : {0700, 0755, 0770, 0777, 01777}) {
    ::chmod(folder.c_str(), mode);
    DataFolder::Use(folder);
    bm::log::ClearCaptured();
    DataFolder::WarnIfOthersCanWrite();
    const auto lines = bm::log::TakeCaptured();
    const bool warned =
        !lines.empty() && lines.back().find(folder + " can be written by other users") != std::string::npos;
    EXPECT_EQ(warned, (mode & 022) != 0) << std::oct << mode;
  }
}

}  // namespace
}  // namespace bm::storage
