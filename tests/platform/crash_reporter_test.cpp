/*
 * Forks children that crash on purpose and has the parent read what they leave behind; the
 * dependency checks run in the test process itself. A child points the process-wide data folder at
 * a temporary one, then asks for the reporter, then crashes, and that order matters because the
 * reporter keeps the folder it first saw. The parent learns the outcome from the wait status, the
 * redirected stderr and the files under crashes/. Exit codes 97 to 99 belong to children that did
 * not die by a signal.
 */
#include "platform/sdk/crash_reporter.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <game_version.hpp>
#include <thread>

#include "platform/engine/process_value.hpp"
#include "platform/storage/data_folder.hpp"
#include "support/temp_dir.hpp"

namespace bm::sdk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ReadText;
using test::TempFolder;

// Both sent signals and a genuine memory fault are covered, since the two reach a handler by
// different routes.
enum class Crash { RaiseSegv, Abort, WriteToProtectedPage, RaiseFpe };

// Volatile makes the store a side effect the optimiser has to keep, although nothing reads the
// value.
volatile int g_returned_from_crash = 0;

// Named so the report can be checked for a frame of the code that crashed.
__attribute__((noinline)) void CrashDeliberately(Crash how) {
  switch (how) {
    case Crash::RaiseSegv: ::raise(SIGSEGV); break;
    // No break is needed: std::abort() does not return.
    case Crash::Abort: std::abort();
    case Crash::WriteToProtectedPage: {
      // PROT_NONE maps the page but forbids access to it, so the store below faults with SIGSEGV;
      // volatile keeps that store in the program.
      void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      *static_cast<volatile int*>(page) = 1;  // a real fault, not a raised signal
      break;
    }
    case Crash::RaiseFpe: ::raise(SIGFPE); break;
  }
  g_returned_from_crash = 1;  // keeps raise() from becoming a tail call that hides this frame
}

// Runs in the child: its stderr goes to a file the parent reads.
[[noreturn]] void InstallAndCrash(const std::string& folder, Crash how) {
  const int err = ::open((folder + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // If the open failed, the child goes on with the stderr it inherited.
  if (err >= 0) ::dup2(err, STDERR_FILENO);
  storage::DataFolder::Use(folder);
  CrashReporter::DefaultInstance();
  CrashReporter::DefaultInstance();  // a second call changes nothing
  // Dying here is the expected end. If the signal were swallowed, _exit(99) would make WIFSIGNALED
  // false in the parent; _exit also skips the exit handlers and stdio buffers copied from the test
  // process.
  CrashDeliberately(how);
  ::_exit(99);
}

struct CrashCase {
  // Becomes part of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  const char* name;
  Crash how;
  int signal;
  const char* signal_name;
};

class CrashReportTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashReportTest, ChildDiesByItsSignalAndLeavesAStackTrace) {
  const CrashCase& c = GetParam();
  TempFolder dir;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // InstallAndCrash never returns, so the child can't run the parent's checks below, nor the
  // destructor of its copy of dir.
  if (child == 0) InstallAndCrash(dir.path(), c.how);
  int status = 0;
  // Once this returns the child is gone, so the files read below are no longer changing.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The reporter has to let the signal kill the process after writing; a handler that exited
  // instead would fail here.
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), c.signal);
  EXPECT_NE(ReadText(dir / "stderr.txt").find("crash report in " + dir.path() + "/crashes/crash-"), std::string::npos)
      << ReadText(dir / "stderr.txt");
  ASSERT_TRUE(fs::is_directory(dir / "crashes"));

  std::vector<fs::path> reports;
  for (const auto& entry : fs::directory_iterator(dir / "crashes")) reports.push_back(entry.path());
  // One crash gives one report, even though the child asked for the reporter twice.
  ASSERT_EQ(reports.size(), 1u);
  const std::string name = reports[0].filename().string();
  EXPECT_TRUE(name.starts_with("crash-") && name.ends_with(".txt")) << name;
  struct stat st {};
  ASSERT_EQ(::stat(reports[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string text = ReadText(reports[0].string());
  EXPECT_TRUE(text.starts_with("Brindlemoor crash report\nversion: " + std::string(kGameVersion) + "\n")) << text;
  EXPECT_NE(text.find(std::string("signal: ") + c.signal_name), std::string::npos) << text;
  EXPECT_NE(text.find("raw frames:\n  0x"), std::string::npos) << text;
  EXPECT_NE(text.find("stack trace:"), std::string::npos) << text;
  // Finding the name depends on noinline and on the store after the switch in that function.
  EXPECT_NE(text.find("CrashDeliberately"), std::string::npos) << text;
}

// RaisedSegv and RealFault expect the same signal and differ only in how it arises.
INSTANTIATE_TEST_SUITE_P(Signals, CrashReportTest,
                         ::testing::Values(CrashCase{"RaisedSegv", Crash::RaiseSegv, SIGSEGV, "SIGSEGV"},
                                           CrashCase{"Abort", Crash::Abort, SIGABRT, "SIGABRT"},
                                           CrashCase{"RealFault", Crash::WriteToProtectedPage, SIGSEGV, "SIGSEGV"},
                                           CrashCase{"RaisedFpe", Crash::RaiseFpe, SIGFPE, "SIGFPE"}),
                         [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

// A test, or a restart, that plays a new launch in the same process resets the process's values:
// the reports of the launch after go to its own data folder, not to the first one's.
TEST(CrashReporterFolder, FollowsTheDataFolderOfTheLaunchAfterAReset) {
  // Made before the fork, so parent and child agree on both paths.
  TempFolder first, second;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int err = ::open((first.path() + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    storage::DataFolder::Use(first.path());
    CrashReporter::DefaultInstance();
    storage::DataFolder::Use(second.path());
    // Without a reset the folder stays the one of the first call.
    if (CrashReporter::DefaultInstance().CrashesFolder() != first.path() + "/crashes") ::_exit(97);
    engine::ProcessValues::ResetAll();
    // The same call as above now has to answer with the second folder, because the reset dropped
    // the remembered one.
    if (CrashReporter::DefaultInstance().CrashesFolder() != second.path() + "/crashes") ::_exit(98);
    CrashDeliberately(Crash::RaiseSegv);
    ::_exit(99);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
  // The error_code overload yields an empty range for a folder that does not exist, so a missing
  // crashes/ counts as 0 instead of throwing.
  const auto reportsIn = [](const fs::path& folder) {
    int n = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      n += entry.path().filename().string().starts_with("crash-");
    return n;
  };
  EXPECT_EQ(reportsIn(second / "crashes"), 1) << ReadText(first / "stderr.txt");
  EXPECT_EQ(reportsIn(first / "crashes"), 0);
}

// Turns the asynchronous check into a blocking one: the callback hands its status and thread id
// through a promise. After 10 seconds without a call the test is marked failed and
// UnavailableOther is returned.
DependencyStatus CheckAndWait(std::thread::id* callback_thread = nullptr) {
  std::promise<std::pair<DependencyStatus, std::thread::id>> result;
  auto future = result.get_future();
  CrashReporter::CheckAndFixDependenciesAsync([&result](DependencyStatus status) {
    result.set_value({status, std::this_thread::get_id()});
  });
  if (future.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << "the dependency check never called back";
    return DependencyStatus::UnavailableOther;
  }
  const auto [status, thread] = future.get();
  if (callback_thread) *callback_thread = thread;
  return status;
}

TEST(CrashReporterDependencies, CreatesThePrivateCrashesFolderAndCallsBackOnAWorker) {
  TempFolder dir;
  storage::DataFolder::Use(dir.path());
  std::thread::id worker;
  EXPECT_EQ(CheckAndWait(&worker), DependencyStatus::Available);
  EXPECT_NE(worker, std::this_thread::get_id());
  ASSERT_TRUE(fs::is_directory(dir / "crashes"));
  // The mask keeps the nine permission bits, and owner_all is 0700.
  EXPECT_EQ(fs::status(dir / "crashes").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(fs::is_empty(dir / "crashes"));  // the write probe is gone
}

TEST(CrashReporterDependencies, AFileWhereTheFolderBelongsIsUnavailable) {
  TempFolder dir;
  storage::DataFolder::Use(dir.path());
  // A plain file takes the name, so the folder can't be created although its parent is writable.
  test::WriteText(dir / "crashes", "not a folder");
  const DependencyStatus status = CheckAndWait();
  EXPECT_EQ(status, DependencyStatus::UnavailableInvalid);
  EXPECT_EQ(ToString(status), "UnavailableInvalid");
  EXPECT_EQ(ToString(DependencyStatus::Available), "Available");
}

TEST(CrashReporterDependencies, WaitingForTheChecksReturnsOnlyOnceEachHasCalledBack) {
  TempFolder dir;
  storage::DataFolder::Use(dir.path());
  std::atomic<int> done{0};
  for (int i = 0; i < 3; ++i) {
    CrashReporter::CheckAndFixDependenciesAsync([&done](DependencyStatus) {
      // The sleep comes before the increment, so a wait that returned early would find fewer than
      // 3.
      std::this_thread::sleep_for(100ms);
      ++done;
    });
  }
  CrashReporter::WaitForChecks();
  EXPECT_EQ(done.load(), 3);
  // Nothing more writes into the folder: it can go.
  std::error_code ec;
  fs::remove_all(dir / "crashes", ec);
  // Leaves a late writer time to bring the folder back, which the next check would notice.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(fs::exists(dir / "crashes"));
}

}  // namespace
}  // namespace bm::sdk
