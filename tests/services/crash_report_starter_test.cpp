#include "services/crash_report_starter.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "services_fixture.hpp"

namespace bm {
namespace {

using namespace std::chrono_literals;

volatile int g_after_crash = 0;

__attribute__((noinline)) void CrashOnPurpose() {
  ::raise(SIGSEGV);
  g_after_crash = 1;  // keeps the raise from becoming a tail call
}

// The handler now in place for sig; a sanitizer may have put its own there before us.
void* CurrentHandler(int sig) {
  struct sigaction current {};
  if (::sigaction(sig, nullptr, &current) != 0) return nullptr;
  return (current.sa_flags & SA_SIGINFO) != 0 ? reinterpret_cast<void*>(current.sa_sigaction)
                                              : reinterpret_cast<void*>(current.sa_handler);
}

class CrashReportTest : public test::ServicesTest {};

// The child builds the component in a scene, runs frames until the check's worker has brought
// crash reporting up, then crashes; the parent reads the report.
TEST_F(CrashReportTest, ADeliberateCrashInAChildLeavesAReport) {
  const std::string folder = data_.path();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(60);  // a child stuck on a lock inherited from another thread dies instead of hanging
    const int err = ::open((folder + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    void* const before = CurrentHandler(SIGSEGV);
    engine::Scene scene;
    scene.CreateObject("CrashReportStarter").AddComponent<CrashReportStarter>();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (CurrentHandler(SIGSEGV) == before && std::chrono::steady_clock::now() < deadline) {
      scene.RunFrame(1.0f / 60.0f);
      std::this_thread::sleep_for(1ms);
    }
    if (CurrentHandler(SIGSEGV) == before) ::_exit(97);
    CrashOnPurpose();
    ::_exit(98);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << "\n"
                                   << test::ReadFile(folder + "/stderr.txt");
  ASSERT_EQ(WTERMSIG(status), SIGSEGV);
  std::vector<std::filesystem::path> reports;
  for (const auto& entry : std::filesystem::directory_iterator(folder + "/crashes")) reports.push_back(entry.path());
  ASSERT_EQ(reports.size(), 1u);
  const std::string report = test::ReadFile(reports.front().string());
  EXPECT_NE(report.find("SIGSEGV"), std::string::npos) << report;
  EXPECT_NE(report.find("CrashOnPurpose"), std::string::npos) << report;
}

TEST_F(CrashReportTest, UnavailableDependenciesAreOneErrorLineAndNoReporting) {
  std::ofstream(DataPath("crashes")) << "a file where the folder should be";
  void* const before = CurrentHandler(SIGSEGV);
  Add<CrashReportStarter>("CrashReportStarter");
  Frames(1);
  ASSERT_TRUE(FramesUntil([this] { return Logged("Could not resolve all crash reporting dependencies: "); }));
  EXPECT_EQ(CountLogged("Could not resolve all crash reporting dependencies: UnavailableInvalid"), 1);
  EXPECT_EQ(CurrentHandler(SIGSEGV), before);
}

}  // namespace
}  // namespace bm
