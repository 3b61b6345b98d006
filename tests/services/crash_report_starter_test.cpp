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

bool HandlerInstalled(int sig) {
  struct sigaction current {};
  return ::sigaction(sig, nullptr, &current) == 0 && current.sa_handler != SIG_DFL;
}

class CrashReportTest : public test::ServicesTest {};

// The child builds the component in a scene, runs frames until the check's worker has brought
// crash reporting up, then crashes; the parent reads the report.
TEST_F(CrashReportTest, ADeliberateCrashInAChildLeavesAReport) {
  const std::string folder = data_.Path();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(60);  // a child stuck on a lock inherited from another thread dies instead of hanging
    const int err = ::open((folder + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    engine::Scene scene;
    scene.CreateObject("CrashReportStarter").AddComponent<CrashReportStarter>();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!HandlerInstalled(SIGSEGV) && std::chrono::steady_clock::now() < deadline) {
      scene.RunFrame(1.0f / 60.0f);
      std::this_thread::sleep_for(1ms);
    }
    if (!HandlerInstalled(SIGSEGV)) ::_exit(97);
    CrashOnPurpose();
    ::_exit(98);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
                                   << "\n" << test::ReadFile(folder + "/stderr.txt");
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
  const bool installedBefore = HandlerInstalled(SIGSEGV);
  Add<CrashReportStarter>("CrashReportStarter");
  Frames(1);
  ASSERT_TRUE(FramesUntil([this] { return Logged("Could not resolve all crash reporting dependencies: "); }));
  EXPECT_EQ(CountLogged("Could not resolve all crash reporting dependencies: UnavailableInvalid"), 1);
  EXPECT_EQ(HandlerInstalled(SIGSEGV), installedBefore);
}

}  // namespace
}  // namespace bm
