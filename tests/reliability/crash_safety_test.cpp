// The save file against a process killed at any moment and against a full disk, with a real
// child process (helper/save_churn.cpp) doing the saving.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "helper/churn_record.hpp"
#include "platform/storage/data_folder.hpp"
#include "save/nrbf_save_stream.hpp"
#include "save/save_system.hpp"

extern char** environ;

namespace bm {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A running save_churn; its stdout is a pipe of the counters it reports, its stderr another pipe
// (a file would be cut by the child's own file size limit).
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    int fds[2];
    int errFds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0 || ::pipe2(errFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFds[1], STDERR_FILENO);
    std::vector<std::string> all{BM_SAVE_CHURN};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int err = ::posix_spawn(&pid_, BM_SAVE_CHURN, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    ::close(errFds[1]);
    out_ = fds[0];
    err_ = errFds[0];
    // The child's log must never fill the pipe and stop it.
    ::fcntl(err_, F_SETFL, O_NONBLOCK);
    if (err != 0) {
      ::close(out_);
      ::close(err_);
      throw std::runtime_error("cannot start " BM_SAVE_CHURN);
    }
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    ::close(out_);
    ::close(err_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next reported counter; false at the end of the stream.
  bool Next(int32_t& n) {
    size_t got = 0;
    auto* p = reinterpret_cast<char*>(&n);
    while (got < sizeof n) {
      const ssize_t r = ::read(out_, p + got, sizeof n - got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      got += static_cast<size_t>(r);
    }
    return true;
  }
  void Kill() { ::kill(pid_, SIGKILL); }
  // The wait status; what the child wrote to stderr is collected meanwhile.
  int Wait() {
    int status = 0;
    for (;;) {
      DrainErr();
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (done < 0 && errno != EINTR) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    DrainErr();
    pid_ = -1;
    return status;
  }
  const std::string& Err() const { return errText_; }

 private:
  void DrainErr() {
    char buffer[4096];
    for (ssize_t r; (r = ::read(err_, buffer, sizeof buffer)) > 0;) errText_.append(buffer, static_cast<size_t>(r));
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string errText_;
};

class CrashSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/bm-crash-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    storage::DataFolder::Use(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string File(const std::string& suffix = "") const { return dir_ + "/svd.qnd" + suffix; }
  int TempFiles() const {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir_))
      n += entry.path().filename().string().find(".tmp") != std::string::npos;
    return n;
  }
  std::vector<std::string> SetAside() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename().string().find(".corrupt-") != std::string::npos) found.push_back(entry.path());
    }
    return found;
  }

  std::string dir_;
};

TEST_F(CrashSafetyTest, AKilledSaveLeavesTheOldOrTheNewRecordAndLosesNothingElse) {
  ASSERT_TRUE(SaveSystem::Save(test::ChurnRecord(0)));
  // Kill moments spread over a few saves, however fast this machine saves.
  const auto t0 = Clock::now();
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(SaveSystem::Save(test::ChurnRecord(i)));
  const auto perSave = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0) / 5;
  ASSERT_TRUE(SaveSystem::Save(test::ChurnRecord(0)));
  // Widened while most kills come before any save: a machine that got busier since the pace was
  // measured saves slower.
  int64_t spread = 3 * perSave.count() + 300;
  constexpr int64_t kMaxSpread = 2'000'000;

  std::mt19937 rng(20261222);
  int32_t onDisk = 0;
  int advanced = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int32_t reported = -1;
    {
      Child child({"loop", dir_});
      ASSERT_TRUE(child.Next(reported)) << "the child did not start";
      // The child starts from what the last one left.
      ASSERT_EQ(reported, onDisk);
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int64_t>(0, spread)(rng)));
      child.Kill();
      const int status = child.Wait();
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself";
      for (int32_t n = 0; child.Next(n);) {
        ASSERT_EQ(n, reported + 1) << "saves reported out of order";
        reported = n;
      }
    }
    // The next start: the last save that returned, or the one after it that the kill cut short
    // after its file was already in place.
    ASSERT_TRUE(fs::exists(File()));
    const std::optional<SaveData> loaded = SaveSystem::Load();
    ASSERT_TRUE(loaded) << "the killed save left no readable record";
    const int32_t n = loaded->totalPoints;
    ASSERT_TRUE(n == reported || n == reported + 1) << "loaded " << n << " after save " << reported;
    EXPECT_EQ(*loaded, test::ChurnRecord(n));
    ASSERT_TRUE(SetAside().empty()) << "a killed save made the file unreadable";
    advanced += n > onDisk ? 1 : 0;
    if (n == onDisk && 2 * advanced < round + 1) spread = std::min(kMaxSpread, spread + spread / 10);
    onDisk = n;
  }
  // The kills landed among saves, not all before the first one (a loose bound: a busy machine
  // saves slower than the measured pace).
  EXPECT_GT(advanced, 20);
}

TEST_F(CrashSafetyTest, OnAFullDiskTheSaveFailsLoudlyAndThePreviousRecordStays) {
  ASSERT_TRUE(SaveSystem::Save(test::ChurnRecord(0)));
  ASSERT_TRUE(SaveSystem::Save(test::ChurnRecord(41)));
  const std::string before = ReadText(File());
  const std::string backupBefore = ReadText(File(".bak"));
  const size_t size = WriteSaveStream(test::LargeChurnRecord(42)).size();
  // No room at all, room for a few bytes, for half the record, for all but its last byte.
  for (const size_t limit : {size_t{0}, size_t{7}, size / 2, size - 1}) {
    SCOPED_TRACE("file size limit " + std::to_string(limit));
    Child child({"full", dir_, std::to_string(limit)});
    const int status = child.Wait();
    const std::string log = child.Err();
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
    ASSERT_NE(WEXITSTATUS(status), 3) << "the save claimed success on a full disk";
    ASSERT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_NE(log.find("saving failed (write): File too large; the previous save file is kept"), std::string::npos)
        << log;
    EXPECT_EQ(ReadText(File()), before);
    EXPECT_EQ(ReadText(File(".bak")), backupBefore);
    EXPECT_EQ(TempFiles(), 0) << "the half-written file was left behind";
    EXPECT_EQ(SaveSystem::Load(), test::ChurnRecord(41));
  }
  EXPECT_TRUE(SetAside().empty());
}

}  // namespace
}  // namespace bm
