// The balance report: made by the real command for a few players, stopped cleanly by Ctrl-C, and
// its milestone sums on hand-made players.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <game_version.hpp>

#include "support/temp_folder.hpp"
#include "tools/balance/balance.hpp"
#include "tools/balance/balance_charts.hpp"

namespace bm::app {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using namespace std::chrono_literals;

// A path that cannot be opened gives an empty string, not an error. The Ctrl-C test relies on
// this, because it polls a log that the child may not have created yet. Elsewhere an absent file
// shows up as a failed text search or a JSON parse error.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts the game binary with the arguments; stderr goes to `errFile`.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& errFile) {
  // The child never returns into the test runner: it either becomes the game binary or leaves with
  // 127, and `_exit` skips the exit handlers and buffered output copied from the parent. The
  // parent gets the pid back at once and has to reap it, normally through `Wait`.
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::FILE* err = std::fopen(errFile.c_str(), "w");
    // From here on, whatever the child writes to stderr lands in the file. If the file cannot be
    // opened, the child keeps the stderr of the test. Stdout is inherited in either case.
    if (err) ::dup2(::fileno(err), STDERR_FILENO);
    std::vector<char*> argv;
    std::string exe = BM_GAME_BINARY;
    argv.push_back(exe.data());
    // `execv` takes pointers to writable characters, so the const arguments are copied first. The
    // pointers stay valid because `copy` is not changed after they are taken, and the null entry
    // marks the end of the list.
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
  // Redraws pile up in the captured stderr, so the search runs from the end. The 5 skips "runs ",
  // and `atoi` stops at the slash: "runs 9/9" gives 9. Before the first redraw the result is 0.
  const size_t at = progress.rfind("runs ");
  return at == std::string::npos ? 0 : std::atoi(progress.c_str() + at + 5);
}

// Blocks until the child ends. A child killed by a signal gives -1, so a test that expects an exit
// code also proves that the process left on its own.
int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each id serves twice: as the `id` of the figure in the page and as the middle part of the CSV
// name, as in report.chart-gold.csv. A chart is covered by the first test only once its id is
// listed here.
const char* const kCharts[] = {"chart-gold",
                               "chart-distance",
                               "chart-boost",
                               "chart-cars",
                               "chart-tiers",
                               "chart-milestones-distance",
                               "chart-milestones-cars",
                               "chart-points",
                               "chart-crashes",
                               "chart-crashes-level",
                               "chart-gold-flow",
                               "chart-price-fuel",
                               "chart-price-boost",
                               "chart-price-cars"};

TEST(BalanceCommand, WritesOneSelfContainedReportWithEveryChart) {
  TempFolder dir;
  const fs::path report = dir / "report.html";
  // Three players with three runs each make 9 runs, which is the "runs 9/9" expected from the
  // progress bar below.
  const pid_t pid =
      Spawn({"balance", "--players", "3", "--runs", "3", "--jobs", "3", "--out", report.string()}, dir / "err.txt");
  ASSERT_EQ(Wait(pid), 0) << ReadFile(dir / "err.txt");
  const std::string html = ReadFile(report);
  for (const char* id : kCharts) {
    // The svg must follow the figure tag directly. The check on `at` is an ASSERT because `substr`
    // below would throw on `npos`.
    const size_t at = html.find(std::string("<figure id=\"") + id + "\"><svg");
    ASSERT_NE(at, std::string::npos) << id;
    // Each chart has data: no placeholder in its figure.
    const size_t end = html.find("</figure>", at);
    // Only the text of this one figure is searched, so a placeholder is blamed on the chart that
    // has it.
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
  // The version, the date and the exact command.
  EXPECT_NE(html.find("Brindlemoor " + std::string(kGameVersion) + " · made 20"), std::string::npos);
  // The page is expected to show the plain program name, not the path of the binary that `Spawn`
  // passes as the first argument.
  EXPECT_NE(html.find("<code>brindlemoor balance --players 3 --runs 3 --jobs 3 --out " + report.string() + "</code>"),
            std::string::npos);
  // Beside it: the whole result as JSON and every chart as CSV.
  const nlohmann::json result = nlohmann::json::parse(ReadFile(dir / "report.json"));
  // Without `--compare` the players are found under the first variant.
  EXPECT_EQ(result["variants"][0]["players"].size(), 3u);
  for (const char* id : kCharts) EXPECT_TRUE(fs::exists(dir / (std::string("report.") + id + ".csv"))) << id;
}

TEST(BalanceCommand, CtrlCStopsThePlayersAndWritesWhatItHas) {
  TempFolder dir;
  // The run count asked for below is far too large to finish, so the signal arrives while players
  // are still at work.
  const fs::path report = dir / "report.html";
  const fs::path err = dir / "err.txt";
  const pid_t pid =
      Spawn({"balance", "--players", "4", "--runs", "100000", "--jobs", "2", "--out", report.string()}, err);
  // Let a few runs come in.
  for (int i = 0; i < 400 && RunsShown(ReadFile(err)) < 2; ++i) std::this_thread::sleep_for(50ms);
  // The wait above lasts at most 400 × 50 ms, which is 20 seconds. Going on without any finished
  // runs would make the checks on the partial report pointless.
  ASSERT_GE(RunsShown(ReadFile(err)), 2);
  ::kill(pid, SIGINT);
  // 130 is the shell convention for SIGINT, 128 + 2. `Wait` returns it only if the command catches
  // the signal and exits by itself; dying from the signal would give -1.
  EXPECT_EQ(Wait(pid), 130);
  const std::string html = ReadFile(report);
  EXPECT_NE(html.find("Interrupted"), std::string::npos);
  EXPECT_NE(html.find("chart-gold"), std::string::npos);
  // Four players were asked for, but `--jobs 2` lets two play at a time, so two are there to be
  // stopped.
  EXPECT_NE(ReadFile(err).find("interrupted: stopping 2 players"), std::string::npos) << ReadFile(err);
  // The workers are gone with it: no child of ours is left to reap.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(BalanceReport, MilestonesComeFromTheBundledEventsFeedAndAMissingFeedIsSaid) {
  const Milestones bundled = BundledMilestones();
  // `missing` doubles as the status: empty when the feed was read, otherwise the message that says
  // what is wrong with it.
  EXPECT_EQ(bundled.missing, "");
  EXPECT_FALSE(bundled.distance.empty());
  EXPECT_FALSE(bundled.cars.empty());

  test::TempFolder dir("milestones");
  // The folder is new, so nothing exists at this path.
  const Milestones none = MilestonesFrom(dir / "Brindlemoor.json");
  EXPECT_TRUE(none.distance.empty());
  EXPECT_NE(none.missing.find(dir / "Brindlemoor.json"), std::string::npos) << none.missing;
  EXPECT_NE(none.missing.find("is missing"), std::string::npos) << none.missing;
  // This is valid JSON whose "Events" is a number, so it gets past the parser and fails on its
  // shape. The temporary stream closes at the end of the statement, so the text is on disk before
  // the next line reads it.
  std::ofstream(dir / "broken.json") << "{\"Events\": 3}";
  EXPECT_NE(MilestonesFrom(dir / "broken.json").missing.find("is not a list of events"), std::string::npos);

  // The page says so where the milestones would be; with them it says nothing of the kind.
  BalanceOptions options;
  const std::string warning = "<p class=\"warn\">the events feed ";
  // The player list is empty in both calls; only the milestones differ, so the warning can come
  // only from them.
  EXPECT_NE(BalanceReportHtml(options, {}, none, false).find(warning), std::string::npos);
  EXPECT_EQ(BalanceReportHtml(options, {}, bundled, false).find(warning), std::string::npos);
}

TEST(BalanceReport, MilestonesCountTheRunThatReachedThemOverAllPlayers) {
  // Builds one run's record with the state after that run; the position in `runs` gives the run
  // number, counted from 1.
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
  Milestones milestones;
  // Level 150 is reached by the first player alone, at run 3. The middle one of three players
  // never gets there, so no median exists.
  milestones.distance = {100, 150};
  // Two cars are owned after run 2 by the first player, after run 1 by the second and never by the
  // third, the same pattern as for level 100.
  milestones.cars = {2};
  const std::string html = BalanceReportHtml(options, players, milestones, false);
  // FUEL 100: runs 2 and 1, and one player never: the median is run 2, 2 of 3 got there.
  EXPECT_NE(html.find("FUEL 100</text>"), std::string::npos);
  EXPECT_NE(html.find("run 2 · 2 of 3 reached it"), std::string::npos) << html;
  // FUEL 150: only one player of three: no median, and the count says who got there.
  EXPECT_NE(html.find("1 of 3 reached it, too few for a median"), std::string::npos);
  // An empty simulation still makes a page.
  EXPECT_NE(BalanceReportHtml(options, {}, Milestones{}, true).find("no data yet"), std::string::npos);
}

// ---- comparisons, exports, the wording of the page ---------------------------------------------

std::vector<std::vector<std::string>> ReadCsv(const fs::path& p) {
  // Splits at every comma and knows no quoting, so it suits only files whose names and numbers
  // contain no commas. An empty line becomes a row without cells.
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(ReadFile(p));
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::istringstream cellsIn(line);
    for (std::string c; std::getline(cellsIn, c, ',');) cells.push_back(c);
    // `getline` does not report an empty cell after the last comma: "a,b," would give two cells.
    // This adds the third, so that rows keep their full width.
    if (!line.empty() && line.back() == ',') cells.push_back("");
    rows.push_back(cells);
  }
  return rows;
}

TEST(BalanceCommand, AFileComparedWithItselfShowsNoDifferenceAndTheCsvHoldsTheReportsNumbers) {
  TempFolder dir;
  { std::ofstream(dir / "same.toml") << "[start]\ngold = 2500\n"; }
  const fs::path report = dir / "cmp.html";
  // The same file is given on both sides, so any difference in the result would come from the
  // comparison itself and not from the economy.
  const pid_t pid = Spawn({"balance", "--players", "2", "--runs", "3", "--jobs", "4", "--policy", "car", "--compare",
                           dir / "same.toml", dir / "same.toml", "--out", report.string()},
                          dir / "err.txt");
  ASSERT_EQ(Wait(pid), 0) << ReadFile(dir / "err.txt");
  const std::string html = ReadFile(report);
  const nlohmann::json result = nlohmann::json::parse(ReadFile(dir / "cmp.json"));
  ASSERT_EQ(result["variants"].size(), 2u);
  EXPECT_EQ(result["variants"][0]["goals"], result["variants"][1]["goals"]);
  EXPECT_EQ(result["variants"][0]["gold"], result["variants"][1]["gold"]);
  // 2500 starting Gold buys the second car at the first visit to the shop, after run 1: a
  // verdict line per goal, the same on both sides.
  ASSERT_FALSE(result["verdicts"].empty());
  EXPECT_EQ(result["verdicts"][0], "second car: run 2 → run 2");
  for (const auto& v : result["verdicts"]) {
    const std::string line = v.get<std::string>();
    // The arrow with its two spaces is 1 + 3 + 1 = 5 bytes in UTF-8, hence the 5 below. In "second
    // car: run 2 → run 2" the colon is at 10 and the arrow at 17, so bytes 12 to 16 are compared
    // with everything from byte 22.
    const size_t colon = line.find(": "), arrow = line.find(" → ");
    EXPECT_EQ(line.substr(colon + 2, arrow - colon - 2), line.substr(arrow + 5)) << line;
  }
  // Every difference of the at-a-glance table is zero.
  EXPECT_EQ(html.find("<td>+"), std::string::npos);
  EXPECT_EQ(html.find("<td>-"), std::string::npos);

  // The Gold chart's CSV: one row a run, both economies' medians equal, and each number is the
  // one the page's tooltip shows for that run.
  const auto gold = ReadCsv(dir / "cmp.chart-gold.csv");
  // The header and three runs. The size is asserted because the loop below indexes the rows by run
  // number.
  ASSERT_EQ(gold.size(), 4u);
  EXPECT_EQ(gold[0], (std::vector<std::string>{"run", "same.toml", "same.toml"}));
  for (size_t run = 1; run <= 3; ++run) {
    ASSERT_EQ(gold[run].size(), 3u);
    EXPECT_EQ(gold[run][1], gold[run][2]);
    const std::string tip = "same.toml · run " + std::to_string(run) + ": ";
    // Both economies have the same label, so this finds the first of two tooltips; the row check
    // above has already shown the two columns to be equal.
    const size_t at = html.find(tip);
    ASSERT_NE(at, std::string::npos) << tip;
    std::string shown = html.substr(at + tip.size(), html.find('<', at) - at - tip.size());
    // Thousands separators have to go first, since `stod` stops at a comma: "2,500" would be read
    // as 2.
    shown.erase(std::remove(shown.begin(), shown.end(), ','), shown.end());
    // The tolerance is half a hundredth, the most that rounding to two decimals can move a number.
    EXPECT_NEAR(std::stod(shown), std::stod(gold[run][1]), 0.005) << tip << shown;
  }
  // The car tiers' CSV rows are the goals of the JSON.
  const auto tiers = ReadCsv(dir / "cmp.chart-tiers.csv");
  EXPECT_EQ(tiers[1][0], "car 2 · same.toml");
  EXPECT_EQ(tiers[1][1], "2");
  EXPECT_EQ(result["variants"][0]["goals"][0]["runs"], 2.0);
}

TEST(BalanceCommand, APlanRunThroughGnuParallelMergesIntoTheLocalReport) {
  ASSERT_EQ(std::system("command -v parallel >/dev/null"), 0) << "GNU parallel is installed by scripts/setup";
  TempFolder dir;
  {
    // Equal shares give each type one of the two players. The first type leaves lapses and videos
    // unset, so its job line below shows the defaults.
    std::ofstream(dir / "mix.toml") << "[[players]]\nname = \"careful\"\nshare = 1\n"
                                       "[[players]]\nname = \"careless\"\nshare = 1\nlapses = 30\nvideos = \"none\"\n";
  }
  // Both routes get the same players, runs, seed and economy, so any difference between the two
  // reports comes from the way the runs were carried out.
  const std::vector<std::string> common = {"--players", "2", "--runs",    "3",
                                           "--seed",    "5", "--economy", dir / "mix.toml"};
  std::vector<std::string> local = {"balance"};
  local.insert(local.end(), common.begin(), common.end());
  for (const char* a : {"--jobs", "2", "--out"}) local.push_back(a);
  local.push_back(dir / "local.html");
  ASSERT_EQ(Wait(Spawn(local, dir / "local.err")), 0) << ReadFile(dir / "local.err");

  std::vector<std::string> plan = {"balance"};
  plan.insert(plan.end(), common.begin(), common.end());
  plan.push_back("plan");
  plan.push_back(dir / "plan");
  ASSERT_EQ(Wait(Spawn(plan, dir / "plan.err")), 0) << ReadFile(dir / "plan.err");
  const std::string jobs = ReadFile(dir / "plan/jobs.txt");
  // Seeds count up from `--seed`, one per player: 5 for the careful player and 6 for the careless
  // one, whose own lapses and videos replace the defaults.
  EXPECT_NE(jobs.find("--seed 5 --policy cheapest --videos all --lapses 0.000 --economy"), std::string::npos) << jobs;
  EXPECT_NE(jobs.find("--seed 6 --policy cheapest --videos none --lapses 30.000 --economy"), std::string::npos) << jobs;
  // GNU parallel reads one command per line from its input. `--will-cite` silences its citation
  // notice, and its output is kept to explain a failure.
  const std::string run =
      "parallel --will-cite --jobs 2 < " + (dir / "plan/jobs.txt") + " > " + (dir / "parallel.out") + " 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0) << ReadFile(dir / "parallel.out");
  ASSERT_EQ(Wait(Spawn({"balance", "merge", dir / "plan", "--out", dir / "merged.html"}, dir / "merge.err")), 0)
      << ReadFile(dir / "merge.err");

  // The same report, all but the line that says when and by which command it was made.
  auto withoutMeta = [](std::string html) {
    const size_t at = html.find("<p class=\"meta\">");
    return at == std::string::npos ? html : html.erase(at, html.find("</p>", at) - at);
  };
  // The CSV files are named after the report, so links differ between the two pages. Each pass
  // removes one stem but keeps the dot: "merged.chart-gold.csv" becomes ".chart-gold.csv". The
  // loop ends because each pass shortens the text.
  auto withoutCsvLinks = [](std::string html, const std::string& stem) {
    for (size_t at; (at = html.find(stem + ".")) != std::string::npos;) html.erase(at, stem.size());
    return html;
  };
  EXPECT_EQ(withoutCsvLinks(withoutMeta(ReadFile(dir / "merged.html")), "merged"),
            withoutCsvLinks(withoutMeta(ReadFile(dir / "local.html")), "local"));
  nlohmann::json merged = nlohmann::json::parse(ReadFile(dir / "merged.json"));
  nlohmann::json localJson = nlohmann::json::parse(ReadFile(dir / "local.json"));
  // These two fields depend on when and how the report was made; everything else has to match
  // exactly.
  for (nlohmann::json* j : {&merged, &localJson}) {
    j->erase("date");
    j->erase("command");
  }
  EXPECT_EQ(merged, localJson);
  EXPECT_EQ(ReadFile(dir / "merged.chart-gold.csv"), ReadFile(dir / "local.chart-gold.csv"));
  EXPECT_EQ(merged["variants"][0]["players"][1]["type"], "careless");
}

// ---- balance merge: what it reads from results/ ------------------------------------------------

std::vector<std::string> TextLines(const std::string& text) {
  // Lines lose their newline, and a last line without one still counts. `Joined` puts a newline
  // after each line, so text that ends in a newline survives the round trip unchanged.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

TEST(BalanceMerge, ResultsThatDoNotFitThePlanAreRefusedNamingTheFileAndLine) {
  TempFolder dir;
  const fs::path plan = dir / "plan";
  ASSERT_EQ(Wait(Spawn({"balance", "--players", "2", "--runs", "3", "--seed", "5", "plan", plan}, dir / "plan.err")), 0)
      << ReadFile(dir / "plan.err");
  // Runs the job lines one after another through the shell, without GNU parallel, to fill the
  // results folder with good files.
  std::istringstream jobs(ReadFile(plan / "jobs.txt"));
  for (std::string job; std::getline(jobs, job);) ASSERT_EQ(std::system((job + " 2>/dev/null").c_str()), 0) << job;
  const fs::path five = plan / "results/economy-1-seed-5.jsonl";
  const fs::path six = plan / "results/economy-1-seed-6.jsonl";
  // Every case overwrites the seed 5 file, so the good text is kept in memory and each case is
  // built from it, not from the case before.
  const std::string goodFive = ReadFile(five);
  const std::string goodSix = ReadFile(six);
  const std::vector<std::string> lines = TextLines(goodFive);
  ASSERT_EQ(lines.size(), 4u) << goodFive;  // three runs and the summary

  // Hands stderr back through `err` and returns the exit code.
  auto merge = [&](std::string& err) {
    const int code = Wait(Spawn({"balance", "merge", plan, "--out", dir / "report.html"}, dir / "merge.err"));
    err = ReadFile(dir / "merge.err");
    return code;
  };
  std::string err;
  // The untouched results must merge first; otherwise a later refusal would not prove that the
  // edit caused it.
  ASSERT_EQ(merge(err), 0) << err;

  auto edited = [&](size_t line, const std::string& key, const nlohmann::json& value) {
    std::vector<std::string> copy = lines;
    nlohmann::json j = nlohmann::json::parse(copy[line]);
    j[key] = value;
    copy[line] = j.dump();
    return Joined(copy);
  };
  // The third run is dropped and the summary changed to 2, so the file agrees with itself. Only
  // the plan, which asks for 3 runs, shows that it is incomplete.
  std::vector<std::string> twoOfThree = {lines[0], lines[1], lines[3]};
  twoOfThree[2] = [&] {
    nlohmann::json j = nlohmann::json::parse(lines[3]);
    j["runs"] = 2;
    return j.dump();
  }();
  // `message` is the text expected right after the file path. An empty one means that the merge
  // must accept the file.
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"a malformed line", Joined({lines[0], "{\"run\": 2,", lines[2], lines[3]}), ":2: not a result line"},
      {"Gold past the cap", edited(0, "gold", 1e300), ":1: gold is 1e+300, outside what a run can hold"},
      {"negative Gold", edited(1, "gold", -5), ":2: gold is -5, outside what a run can hold"},
      {"the cap itself", edited(1, "gold", 2147483647), ""},
      {"runs out of order", Joined({lines[1], lines[0], lines[2], lines[3]}), ":1: expected run 1, found 2"},
      {"two of its three runs", Joined(twoOfThree), ":3: holds 2 of its 3 runs"},
      {"a run line lost", Joined({lines[0], lines[2], lines[3]}), ":2: expected run 2, found 3"},
      {"another seed's result", goodSix, ":4: the summary is not of seed 5 but of 6"},
      {"a seed not in the plan", edited(3, "seed", 99), ":4: the summary is not of seed 5 but of 99"},
      {"cut off before its summary", Joined({lines[0], lines[1], lines[2]}), ": has no summary"},
      {"far larger than its runs", goodFive + std::string(100000, '\n'), ": is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the merge starts.
    std::ofstream(five, std::ios::binary | std::ios::trunc) << c.text;
    const int code = merge(err);
    if (c.message.empty()) {
      EXPECT_EQ(code, 0) << err;
    } else {
      EXPECT_EQ(code, 2) << err;
      // The path and the message are searched as one string, so the error must name the right file
      // together with the right line.
      EXPECT_NE(err.find(five.string() + c.message), std::string::npos) << err;
    }
  }

  // A FIFO where a result belongs is refused at once, never waited on.
  fs::remove(five);
  // `mkfifo` fails if the path exists, hence the removal above. Nobody writes to this FIFO, so an
  // ordinary blocking open for reading would never return.
  ASSERT_EQ(::mkfifo(five.c_str(), 0600), 0);
  const pid_t pid = Spawn({"balance", "merge", plan, "--out", dir / "report.html"}, dir / "merge.err");
  int status = 0;
  // Polls for at most 100 × 100 ms, or 10 seconds, where `Wait` would block for as long as the
  // merge hangs. `waitpid` returns 0 while the child runs and reaps it once it has ended.
  for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(100ms);
  // Signal 0 only asks whether the process exists. After the loop has reaped the child this fails,
  // so success means that the merge is still running and must be killed and reaped here.
  if (::kill(pid, 0) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "merge hangs on a FIFO";
  }
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(ReadFile(dir / "merge.err").find(five.string() + ": is not a regular file"), std::string::npos)
      << ReadFile(dir / "merge.err");
}

TEST(BalanceReport, InterruptedPlayersAreNoErrorsAndTheHeaderNamesTheSeedsThatPlayed) {
  auto run = [](int cars) {
    return nlohmann::json{{"carsAfter", cars}, {"distanceAfter", 50}, {"points", 100}, {"gold", 10}};
  };
  std::vector<PlayerRuns> players(4);
  // The seeds are 10 to 13, but only the first two players get any runs, which is why the header
  // is expected to name 10–11.
  for (size_t i = 0; i < players.size(); ++i) players[i].seed = 10 + i;
  players[0].runs = {run(1), run(1)};
  players[0].interrupted = true;
  players[0].error = "stopped by the interruption after 2 runs";
  // An error without the `interrupted` flag is a real one. The first player has an error text too,
  // but its flag moves it to the other list.
  players[1].runs = {run(1)};
  players[1].error = "exit code 1 after 1 runs: invariant broken";
  players[2].interrupted = true;  // never started
  players[3].interrupted = true;
  BalanceOptions options;
  options.players = 4;
  options.runs = 5;
  const std::string html = BalanceReportHtml(options, players, Milestones{}, true);
  // 2 + 1 runs were played out of 4 players × 5 runs = 20.
  EXPECT_NE(html.find("3 of 20 runs were played by 2 players (seeds 10–11)"), std::string::npos) << html;
  EXPECT_NE(html.find("Stopped by the interruption: player seed 10 after 2 runs."), std::string::npos);
  const size_t errors = html.find("Players that stopped with an error");
  ASSERT_NE(errors, std::string::npos);
  // Seed 10 is named elsewhere on the page, so the check for its absence has to be limited to the
  // error box.
  const std::string list = html.substr(errors, html.find("</div>", errors) - errors);
  EXPECT_NE(list.find("player seed 11: exit code 1"), std::string::npos);
  EXPECT_EQ(list.find("seed 10"), std::string::npos);
}

TEST(BalanceReport, StallsAndPriceCliffsAreFlagged) {
  auto run = [](int64_t gold, int64_t cheapest) {
    return nlohmann::json{{"carsAfter", 1}, {"distanceAfter", 55}, {"boostAfter", 3},
                          {"points", 10},   {"gold", gold},        {"cheapestAfter", cheapest}};
  };
  std::vector<PlayerRuns> players(2);
  players[0].seed = 1;
  // The cheapest offer costs 300. Gold is enough after runs 1 and 5 and too little after runs 2, 3
  // and 4: a streak of 3 that starts at run 2.
  players[0].runs = {run(400, 300), run(10, 300), run(20, 300), run(30, 300), run(500, 300)};
  players[1].seed = 2;
  // Run 3 breaks the streak. Runs 1 and 2 make two in a row, and at most two runs follow it, so
  // this player stays below the limit of 3.
  players[1].runs = {run(10, 300), run(20, 300), run(400, 300), run(10, 300), run(10, -1)};  // -1: nothing on offer
  BalanceOptions options;
  options.players = 2;
  options.runs = 5;
  options.stallRuns = 3;
  const std::string html = BalanceReportHtml(options, players, Milestones{}, false);
  EXPECT_NE(html.find("Stall: 1 of 2 players went 3 or more runs in a row unable to afford anything on offer "
                      "(longest: 3 runs from run 2, seed 1)"),
            std::string::npos)
      << html;
  // The built-in FUEL price after level 55 is fixed at 500; at 60 the rule gives 1,761.
  EXPECT_NE(html.find("Price cliff: the FUEL price jumps ×3.5 from level 55 (500 Gold) to level 60 (1,761 Gold)"),
            std::string::npos);
  // One more than the longest streak, so the same runs are no longer a stall.
  options.stallRuns = 4;
  // The jump is 1,761 / 500, about 3.5, which lies below this limit.
  options.cliffFactor = 4.0;
  const std::string calm = BalanceReportHtml(options, players, Milestones{}, false);
  EXPECT_EQ(calm.find("Stall:"), std::string::npos);
  EXPECT_EQ(calm.find("Price cliff: the FUEL price"), std::string::npos);
}

TEST(BalanceCharts, AxesOfWholeNumbersHaveNoFractionsAndALogAxisHasEnoughLabels) {
  struct Case {
    double lo, hi;
    std::vector<double> ticks;
  };
  // The 8 passed below is a wish, not a limit: 1 to 12 gets twelve labels. Ticks also stay inside
  // the range, so 0 to 24 in steps of 5 ends at 20.
  const Case whole[] = {{0, 1, {0, 1}},
                        {0, 3, {0, 1, 2, 3}},
                        {1, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                        {0, 24, {0, 5, 10, 15, 20}},
                        {49, 51, {49, 50, 51}}};
  for (const Case& c : whole) EXPECT_EQ(balance::Ticks(c.lo, c.hi, 8, true), c.ticks) << c.lo << "–" << c.hi;
  EXPECT_EQ(balance::Ticks(0, 1, 5, false).size(), 6u);  // real-valued: fractions are fine
  // A single decade gets labels at 1, 2 and 5 times the power of ten; six decades get the powers
  // alone, which are already enough.
  EXPECT_EQ(balance::LogTicks(1000, 10000), (std::vector<double>{1000, 2000, 5000, 10000}));
  EXPECT_EQ(balance::LogTicks(1, 1e6), (std::vector<double>{1, 10, 100, 1000, 1e4, 1e5, 1e6}));

  // A value that never changes, at a single x: drawn as a point on an axis around it.
  balance::LineChart c{
      "c", "constant", "distance level", "cars", false, true, true, {{"cars", "#000", {50}, {1}, {}, {}, false}}};
  const std::string svg = balance::Svg(c);
  EXPECT_NE(svg.find("<circle"), std::string::npos);
  EXPECT_NE(svg.find("cars · distance level 50: 1</title>"), std::string::npos) << svg;
  // A level is a whole number and must not be labelled with a decimal, nor may an axis widened
  // around a single value show a negative zero.
  EXPECT_EQ(svg.find("50.0"), std::string::npos);
  EXPECT_EQ(svg.find(">-0<"), std::string::npos);
  // The header holds the x label and the series name, followed by one row for each x value.
  EXPECT_EQ(balance::Csv(c), "distance level,cars\n50,1\n");
}

TEST(BalanceCharts, TheReachWordingCountsWhoGotThere) {
  struct Case {
    balance::BarRow row;
    const char* text;
  };
  // NAN in the second field means that there is no median. The wording then depends on the count:
  // 2 of 12 is too few, while 0 has a sentence of its own. In the first row 10 and 20 do not
  // appear in the text.
  const Case cases[] = {
      {{"a", 14, 10, 20, 9, 12}, "run 14 · 9 of 12 reached it"},
      {{"b", NAN, 3, NAN, 2, 12}, "2 of 12 reached it, too few for a median"},
      {{"c", NAN, NAN, NAN, 0, 12}, "nobody reached it (12 players)"},
  };
  for (const Case& c : cases) EXPECT_EQ(balance::ReachText(c.row), c.text);
}

}  // namespace
}  // namespace bm::app
