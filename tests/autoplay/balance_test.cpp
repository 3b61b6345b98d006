// The balance report: made by the real command for a few players, stopped cleanly by Ctrl-C, and
// its milestone sums on hand-made players.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/balance.hpp"
#include "support/temp_folder.hpp"

namespace bm::app {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using namespace std::chrono_literals;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts the game binary with the arguments; stderr goes to `errFile`.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& errFile) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::FILE* err = std::fopen(errFile.c_str(), "w");
    if (err) ::dup2(::fileno(err), STDERR_FILENO);
    std::vector<char*> argv;
    std::string exe = BM_GAME_BINARY;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// The run count of the progress bar's last redraw.
int RunsShown(const std::string& progress) {
  const size_t at = progress.rfind("runs ");
  return at == std::string::npos ? 0 : std::atoi(progress.c_str() + at + 5);
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* const kCharts[] = {"chart-gold",  "chart-distance", "chart-boost",   "chart-cars",
                               "chart-tiers", "chart-milestones-distance", "chart-milestones-cars",
                               "chart-points", "chart-crashes", "chart-crashes-level"};

TEST(BalanceCommand, WritesOneSelfContainedReportWithEveryChart) {
  TempFolder dir;
  const fs::path report = dir / "report.html";
  const pid_t pid = Spawn({"balance", "--players", "3", "--runs", "3", "--jobs", "3", "--out", report.string()},
                          dir / "err.txt");
  ASSERT_EQ(Wait(pid), 0) << ReadFile(dir / "err.txt");
  const std::string html = ReadFile(report);
  for (const char* id : kCharts) {
    const size_t at = html.find(std::string("<figure id=\"") + id + "\"><svg");
    ASSERT_NE(at, std::string::npos) << id;
    // Each chart has data: no placeholder in its figure.
    const size_t end = html.find("</figure>", at);
    EXPECT_EQ(html.substr(at, end - at).find("no data yet"), std::string::npos) << id;
  }
  EXPECT_NE(html.find("FUEL (distance) price"), std::string::npos);
  EXPECT_NE(html.find("Boost price by new boost level"), std::string::npos);
  EXPECT_NE(html.find("3 players × up to 3 runs"), std::string::npos);
  EXPECT_EQ(html.find("Interrupted"), std::string::npos);
  // Self-contained: nothing is fetched from elsewhere.
  EXPECT_EQ(html.find("src="), std::string::npos);
  EXPECT_EQ(html.find("<link"), std::string::npos);
  EXPECT_NE(ReadFile(dir / "err.txt").find("runs 9/9"), std::string::npos);
}

TEST(BalanceCommand, CtrlCStopsThePlayersAndWritesWhatItHas) {
  TempFolder dir;
  const fs::path report = dir / "report.html";
  const fs::path err = dir / "err.txt";
  const pid_t pid = Spawn({"balance", "--players", "4", "--runs", "100000", "--jobs", "2", "--out", report.string()}, err);
  // Let a few runs come in.
  for (int i = 0; i < 400 && RunsShown(ReadFile(err)) < 2; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_GE(RunsShown(ReadFile(err)), 2);
  ::kill(pid, SIGINT);
  EXPECT_EQ(Wait(pid), 130);
  const std::string html = ReadFile(report);
  EXPECT_NE(html.find("Interrupted"), std::string::npos);
  EXPECT_NE(html.find("chart-gold"), std::string::npos);
  EXPECT_NE(ReadFile(err).find("interrupted: stopping 2 players"), std::string::npos) << ReadFile(err);
  // The workers are gone with it: no child of ours is left to reap.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(BalanceReport, MilestonesCountTheRunThatReachedThemOverAllPlayers) {
  auto run = [](int cars, int distance) {
    return nlohmann::json{{"carsAfter", cars}, {"distanceAfter", distance}, {"points", 100}, {"gold", 10}};
  };
  std::vector<PlayerRuns> players(3);
  players[0].runs = {run(1, 50), run(2, 100), run(2, 150)};
  players[1].runs = {run(2, 100), run(2, 100), run(2, 100)};
  players[2].runs = {run(1, 50), run(1, 55), run(1, 60)};
  BalanceOptions options;
  options.players = 3;
  options.runs = 3;
  const std::string html = BalanceReportHtml(options, players, Milestones{{100, 150}, {2}}, false);
  // FUEL 100: runs 2 and 1, and one player never: the median is run 2, 2 of 3 got there.
  EXPECT_NE(html.find("FUEL 100</text>"), std::string::npos);
  EXPECT_NE(html.find("run 2 · 2/3"), std::string::npos) << html;
  // FUEL 150: only one player of three: no median.
  EXPECT_NE(html.find("not reached · 1/3"), std::string::npos);
  // An empty simulation still makes a page.
  EXPECT_NE(BalanceReportHtml(options, {}, Milestones{}, true).find("no data yet"), std::string::npos);
}

}  // namespace
}  // namespace bm::app
