// The autoplay bot and its auditor: seeded runs repeat to the line, a record that breaks a rule
// of the economy fails the session with a message naming the rule, and the auditor's own sums.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "content/main_scene.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/net/reachability.hpp"
#include "platform/sdk/ad_network.hpp"
#include "platform/sdk/consent_tool.hpp"
#include "platform/storage/prefs.hpp"
#include "save/save_system.hpp"
#include "support/fresh_device.hpp"
#include "support/temp_folder.hpp"
#include "tools/bot/autoplay.hpp"

namespace bm::app {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

struct Output {
  // Stays -1 when the process could not be started or did not exit normally, for instance when a
  // signal ended it; no check for 0 or 2 can then pass.
  int code = -1;
  std::string out;
};

// Runs the game binary with the arguments; stdout is kept, stderr goes to `errTo`.
Output RunGame(const std::string& args, const std::string& errTo = "/dev/null") {
  // The shell splits and interprets this text, so arguments and paths must be free of spaces and
  // special characters unless the caller quotes them.
  const std::string command = std::string(BM_GAME_BINARY) + " " + args + " 2>" + errTo;
  Output o;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return o;
  // The output is read to its end before pclose; a child with more to say than the pipe holds
  // would otherwise be stuck or cut off.
  std::array<char, 4096> chunk{};
  while (size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) o.out.append(chunk.data(), n);
  const int status = ::pclose(pipe);
  o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final newline adds no empty entry, so back() is the last line printed, which is where the
  // tests look for the JSON summary.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ---- the bot in its own process -------------------------------------------------------------------

TEST(AutoplayBinary, ASeededSessionRepeatsToTheLine) {
  const Output first = RunGame("--headless --autoplay 4 --seed 7 --json");
  const Output second = RunGame("--headless --autoplay 4 --seed 7 --json");
  ASSERT_EQ(first.code, 0) << first.out;
  EXPECT_EQ(first.out, second.out);

  const std::vector<std::string> lines = Lines(first.out);
  // Two heading lines, four run lines and the JSON summary make 2 + 4 + 1 = 7, which is also why
  // run i stands at index i + 2.
  ASSERT_GE(lines.size(), 7u) << first.out;
  for (int i = 0; i < 4; ++i) {
    const std::string& line = lines[static_cast<size_t>(i) + 2];
    // rfind with position 0 looks at the start of the line only, so this is a prefix test: the
    // line of run 1 must begin with its number in a fixed column.
    EXPECT_EQ(line.rfind("   " + std::to_string(i + 1) + "     ", 0), 0u) << line;
  }
  const nlohmann::json summary = nlohmann::json::parse(lines.back());
  EXPECT_EQ(summary["runs"], 4);
  EXPECT_EQ(summary["seed"], 7);
  EXPECT_EQ(summary["ok"], true);
  EXPECT_GT(summary["pointsBanked"].get<int64_t>(), 0);
  EXPECT_GT(summary["smashed"].get<int64_t>(), 0);

  // Another seed lays other roads.
  const Output other = RunGame("--headless --autoplay 4 --seed 8 --json");
  ASSERT_EQ(other.code, 0);
  EXPECT_NE(other.out, first.out);
}

// Runs the game binary; stdout and stderr are kept apart.
struct Streams {
  int code = -1;
  std::string out, err;
};
Streams RunGameStreams(const std::string& args) {
  TempFolder dir;
  const fs::path err = dir / "err.txt";
  // The process has ended when RunGame returns, so the file is complete; it is read before the
  // folder is removed on return.
  const Output o = RunGame(args, err.string());
  std::ifstream in(err);
  std::stringstream e;
  e << in.rdbuf();
  return {o.code, o.out, e.str()};
}

TEST(AutoplayBinary, TheConsoleShowsAHeaderColumnsPurchasesAndASummaryTable) {
  const Streams s = RunGameStreams("--headless --autoplay 3 --seed 7");
  ASSERT_EQ(s.code, 0) << s.err;
  const std::vector<std::string> lines = Lines(s.out);
  // Header, columns and three runs fill indexes 0 to 4, so the summary heading must stand at index
  // 5.
  ASSERT_GE(lines.size(), 6u) << s.out;
  EXPECT_EQ(lines[0], "autoplay: 3 runs, seed 7, policy cheapest, videos all, lapses 0/min");
  // The columns say when Gold was counted and what was bought before each run.
  EXPECT_NE(lines[1].find("bought before the run"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("Gold after the run"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("  -  "), std::string::npos) << "nothing is bought before the first run: " << lines[2];
  EXPECT_NE(lines[3].find("boost"), std::string::npos) << "the cheapest policy buys boosts after run 1: " << lines[3];
  EXPECT_EQ(lines[5], "summary after 3 runs");
  EXPECT_EQ(lines.back(), "  rules                     every rule held");
  // No JSON without --json, and no warnings about service keys a simulation never uses.
  EXPECT_EQ(s.out.find('{'), std::string::npos) << s.out;
  EXPECT_EQ(s.err, "");
}

TEST(AutoplayBinary, AnEconomyFileChangesExactlyTheRunsItShould) {
  TempFolder dir;
  auto write = [&](const char* name, const std::string& text) {
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // path is handed to the game.
    std::ofstream(dir / name) << text;
    return std::string(dir / name);
  };
  // These are 69 prices; each file below appends the 70th. The second one, 2000, is the cheaper
  // car 2.
  const std::string prices =
      "0, 2000, 4500, 6000, 7500, 9000, 10500, 12000, 13500, 15000, 16500, 18000, 39000, 42000, "
      "45000, 48000, 51000, 54000, 57000, 60000, 63000, 66000, 69000, 108000, 112500, 117000, "
      "121500, 126000, 130500, 135000, 139500, 144000, 148500, 153000, 210000, 216000, 222000, "
      "228000, 234000, 240000, 246000, 252000, 258000, 264000, 270000, 345000, 352500, 360000, "
      "367500, 375000, 382500, 390000, 397500, 405000, 412500, 420000, 513000, 522000, 531000, "
      "540000, 549000, 558000, 567000, 576000, 585000, 594000, 603000, 612000, 621000";
  const std::string cheaperCar2 = write("car2.toml", "[cars]\nprices = [" + prices + ", 630000]\n");
  // Puts 3000 back for car 2 by replacing the first two entries and keeping the list from 4500 on;
  // what then differs is the last price, for a car that four runs cannot pay for.
  const std::string dearerCar70 =
      write("car70.toml", "[cars]\nprices = [0, 3000" + prices.substr(prices.find(", 4500")) + ", 999999]\n");
  const std::string args = "--headless --autoplay 4 --seed 3 --policy car --json-runs";
  const std::vector<std::string> builtIn = Lines(RunGame(args).out);
  const std::vector<std::string> car2 = Lines(RunGame(args + " --economy " + cheaperCar2).out);
  const std::vector<std::string> car70 = Lines(RunGame(args + " --economy " + dearerCar70).out);
  // One JSON line per run and one for the summary: 4 + 1. The size checks guard the indexing
  // below.
  ASSERT_EQ(builtIn.size(), 5u);
  ASSERT_EQ(car2.size(), 5u);
  // A car nobody reaches changes nothing.
  EXPECT_EQ(car70, builtIn);
  // Car 2 for 2000 instead of 3000: the saver buys it before run 3 instead of before run 4.
  EXPECT_EQ(car2[0], builtIn[0]);
  // The first two runs are equal because the price matters only once the saver can afford 2000.
  // Index 2 is run 3, where that purchase shows, while the built-in prices delay it to index 3.
  EXPECT_EQ(car2[1], builtIn[1]);
  EXPECT_EQ(nlohmann::json::parse(car2[2])["spentCar"], 2000);
  EXPECT_EQ(nlohmann::json::parse(builtIn[2])["spentCar"], 0);
  EXPECT_EQ(nlohmann::json::parse(builtIn[3])["spentCar"], 3000);

  // A malformed file stops the session before it starts, naming the line.
  const std::string bad = write("bad.toml", "[cars]\n\nprices = \"cheap\"\n");
  const Streams refused = RunGameStreams(args + " --economy " + bad);
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("bad.toml:3: cars.prices must be a list"), std::string::npos) << refused.err;
  // The game itself never plays another economy.
  EXPECT_EQ(RunGame("--headless --economy " + cheaperCar2).code, 2);
}

TEST(AutoplayBinary, PropsWorthTheGoldCapKeepEveryRule) {
  TempFolder dir;
  std::string rows;
  // Six rows of six values, each the largest 32-bit integer. One smashed prop already reaches the
  // cap, so a second one would overflow a plain 32-bit sum; Gold and best score must stop at the
  // cap instead.
  for (int s = 0; s < 6; ++s) rows += "  [2147483647, 2147483647, 2147483647, 2147483647, 2147483647, 2147483647],\n";
  const fs::path file = dir / "rich.toml";
  std::ofstream(file) << "[props]\nvalues = [\n" << rows << "]\n";
  const Streams s = RunGameStreams("--headless --autoplay 2 --seed 3 --json --economy " + file.string());
  ASSERT_EQ(s.code, 0) << s.err;
  const nlohmann::json summary = nlohmann::json::parse(Lines(s.out).back());
  EXPECT_EQ(summary["gold"], 2147483647);
  EXPECT_EQ(summary["bestScore"], 2147483647);
}

TEST(AutoplayBinary, AnUnusableEconomyFileIsRefusedNamingItAndWhy) {
  TempFolder dir;
  const fs::path fifo = dir / "pipe.toml";
  // Nobody writes to this pipe, so a plain blocking open for reading would hang the test; the
  // refusal has to come without waiting for data.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir / "folder.toml");
  const fs::path large = dir / "large.toml";
  // 2 << 20 is 2097152 characters, all within one comment line. The content is therefore valid,
  // and size alone is the reason to refuse it.
  std::ofstream(large) << "# " << std::string(2 << 20, 'x') << "\n";
  struct Case {
    fs::path file;
    const char* why;
  };
  const Case cases[] = {{dir / "missing.toml", "no such economy file"},
                        {dir / "folder.toml", "is a folder"},
                        {fifo, "is not a regular file"},
                        {large, "is too large"}};
  for (const Case& c : cases) {
    // The session and the balance command must refuse the same file with the same message and exit
    // code.
    for (const char* command : {"--headless --autoplay 1 --economy ", "balance --print-economy --economy "}) {
      const Streams s = RunGameStreams(std::string(command) + c.file.string());
      EXPECT_EQ(s.code, 2) << command << c.file;
      EXPECT_NE(s.err.find(c.file.string() + ": " + c.why), std::string::npos) << command << c.file << ": " << s.err;
    }
  }
}

TEST(AutoplayBinary, JsonRunsCarryWhatTheReportNeedsAndTheGivenFolderKeepsTheSave) {
  TempFolder dir;
  const Output o = RunGame("--headless --autoplay 2 --seed 3 --policy car --json-runs --data-dir " + (dir / "data"));
  ASSERT_EQ(o.code, 0) << o.out;
  const std::vector<std::string> lines = Lines(o.out);
  ASSERT_EQ(lines.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    const nlohmann::json run = nlohmann::json::parse(lines[i]);
    // The index counts from 0 and the runs from 1, so the first line must carry run 1.
    EXPECT_EQ(run["run"], i + 1);
    for (const char* key : {"distanceLevel", "boostLevel", "cars", "points", "smashed", "crashes", "revives", "boosts",
                            "gold", "distanceAfter", "boostAfter", "carsAfter", "seconds", "tripled", "lost",
                            "spentBoost", "spentDistance", "spentCar", "cheapestAfter"}) {
      // Presence alone is checked; a renamed or dropped key fails here by name.
      EXPECT_TRUE(run.contains(key)) << key;
    }
  }
  EXPECT_EQ(nlohmann::json::parse(lines[2])["policy"], "car");
  EXPECT_TRUE(fs::exists(dir / "data/svd.qnd"));
}

TEST(AutoplayBinary, ASessionIsRecordedUnlessItIsAskedNotToBe) {
  const auto replays = [](const fs::path& data) {
    int n = 0;
    std::error_code ec;
    // With the error code passed in, a missing replays folder gives an empty iteration instead of
    // an exception, so a session that recorded nothing counts as 0.
    for (const auto& entry : fs::directory_iterator(data / "replays", ec)) n += entry.path().extension() == ".bmreplay";
    return n;
  };
  TempFolder recorded, unrecorded;
  ASSERT_EQ(RunGame("--headless --autoplay 1 --seed 3 --data-dir " + (recorded / "data")).code, 0);
  ASSERT_EQ(RunGame("--headless --autoplay 1 --seed 3 --no-record --data-dir " + (unrecorded / "data")).code, 0);
  EXPECT_EQ(replays(recorded / "data"), 1);
  EXPECT_EQ(replays(unrecorded / "data"), 0);
  EXPECT_TRUE(fs::exists(unrecorded / "data/svd.qnd"));
  // Asking for no recording and naming a file to record to contradict each other, so the command
  // line is refused as bad use.
  EXPECT_EQ(RunGame("--headless --autoplay 1 --no-record --record " + (unrecorded / "x.bmreplay")).code, 2);
}

TEST(AutoplayBinary, MomentsOfInattentionCostCrashesAndTheRulesStillHold) {
  const Output careful = RunGame("--headless --autoplay 4 --seed 7 --json");
  // The same seed and number of runs as the careful session, so the lapses are the one setting
  // that differs.
  const Output careless = RunGame("--headless --autoplay 4 --seed 7 --lapses 30 --json");
  ASSERT_EQ(careful.code, 0);
  ASSERT_EQ(careless.code, 0) << careless.out;
  const nlohmann::json a = nlohmann::json::parse(Lines(careful.out).back());
  const nlohmann::json b = nlohmann::json::parse(Lines(careless.out).back());
  EXPECT_GT(b["crashes"].get<int>(), a["crashes"].get<int>());
  EXPECT_GT(b["revives"].get<int>(), 0);
}

TEST(AutoplayBinary, ASoakSessionKeepsEveryRule) {
  const Output o = RunGame("--headless --autoplay 12 --seed 4 --soak --json");
  ASSERT_EQ(o.code, 0) << o.out;
  const nlohmann::json summary = nlohmann::json::parse(Lines(o.out).back());
  EXPECT_EQ(summary["runs"], 12);
  EXPECT_TRUE(summary.contains("soak"));
}

TEST(AutoplayBinary, BadUseIsRefused) {
  EXPECT_NE(RunGame("--headless --autoplay 0").code, 0);
  EXPECT_NE(RunGame("--headless --autoplay 2 --policy hoard").code, 0);
  EXPECT_EQ(RunGame("--autoplay 2").code, 2);  // it plays headless only
}

// ---- the auditor ------------------------------------------------------------------------------------

// A record the test writes by hand.
class FixedSave final : public SaveView {
 public:
  // Hands out a copy; an empty optional stands for a save that cannot be read.
  std::optional<SaveSnapshot> Read() override { return record; }
  std::optional<SaveSnapshot> record = SaveSnapshot{};
};

TEST(EconomyAuditor, TheRecordMustFollowBankedTripledAndBoughtGold) {
  FixedSave save;
  // The opening balance has to be in the record before Begin, since the books start from what the
  // save holds then.
  save.record->gold = 100;
  save.record->bestScore = 50;
  EconomyAuditor auditor(save);
  auditor.Begin();
  auditor.Banked(120);
  // Tripling adds two more times the points already banked, 240 here, and the run then counts as 3
  // x 120 = 360 for the best score, above the old 50.
  auditor.Tripled(120);
  auditor.VideoGranted();
  auditor.Purchase(300);
  // 100 + 120 + 240 - 300; the best is the tripled run; one video counts twice.
  save.record = SaveSnapshot{160, 360, 2, 3, 50, 1, 300, 300, -1};
  EXPECT_NO_THROW(auditor.Check("after run 1"));

  struct Case {
    const char* what;
    SaveSnapshot record;
    const char* message;
  };
  // Each row bends one field of the correct record, so the message shows which rule caught it. 120
  // as best score is what a record would hold if tripling had not reached it.
  const Case cases[] = {
      {"Gold one short", {159, 360, 2, 3, 50, 1, 300, 300, -1}, "Gold is 159 in the save, expected 160"},
      {"best of the untripled run", {160, 120, 2, 3, 50, 1, 300, 300, -1}, "best score is 120"},
      {"video counted once", {160, 360, 1, 3, 50, 1, 300, 300, -1}, "rvWatched is 1 in the save, expected 2"},
  };
  for (const Case& c : cases) {
    save.record = c.record;
    try {
      auditor.Check("after run 1");
      // Reached only if Check returned without throwing.
      ADD_FAILURE() << c.what << ": not reported";
    } catch (const InvariantBroken& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("after run 1"), std::string::npos);
    }
  }
  // A save that has vanished breaks the rules too; it must not pass as nothing to compare.
  save.record.reset();
  EXPECT_THROW(auditor.Check("after run 2"), InvariantBroken);
}

TEST(EconomyAuditor, TheBooksStopAtTheGoldCapAsTheRecordDoes) {
  struct Case {
    const char* what;
    int64_t startGold;
    int64_t points;
    bool tripled;
    int64_t gold;  // what the record holds afterwards
    int64_t best;
  };
  // The first three rows end at 2147483646, exactly 2147483647, and one past it, which is cut
  // back. In the last row 3 x 715827882 = 2147483646 still fits, while tripling the largest points
  // needs 64-bit sums before the cut.
  const Case cases[] = {
      {"one short of the cap", 2147483000, 646, false, 2147483646, 646},
      {"on the cap", 2147483000, 647, false, 2147483647, 647},
      {"past the cap", 2147483000, 648, false, 2147483647, 648},
      {"a tripled run of the largest points", 0, 2147483647, true, 2147483647, 2147483647},
      {"a tripled run just under a third of the cap", 0, 715827882, true, 2147483646, 2147483646},
  };
  for (const Case& c : cases) {
    FixedSave save;
    save.record->gold = c.startGold;
    EconomyAuditor auditor(save);
    auditor.Begin();
    auditor.Banked(c.points);
    if (c.tripled) auditor.Tripled(c.points);
    save.record->gold = c.gold;
    save.record->bestScore = c.best;
    EXPECT_NO_THROW(auditor.Check("after run 1")) << c.what;
  }
}

TEST(EconomyAuditor, GoldAndVideosTheBotDidNotSeeAreWhatTheSaveHoldsBeyondTheBooks) {
  FixedSave save;
  save.record->gold = 100;
  save.record->rvWatched = 4;
  EconomyAuditor auditor(save);
  // Begin takes 100 Gold and 4 videos as the starting point, so nothing is unbooked yet. The later
  // record exceeds the books by 685 - 100 = 585 and 6 - 4 = 2, and asking for the difference
  // throws nothing.
  auditor.Begin();
  EXPECT_EQ(auditor.GoldNotBooked(), 0);
  EXPECT_EQ(auditor.VideosNotBooked(), 0);
  save.record->gold = 685;
  save.record->rvWatched = 6;
  EXPECT_EQ(auditor.GoldNotBooked(), 585);
  EXPECT_EQ(auditor.VideosNotBooked(), 2);
}

TEST(EconomyAuditor, TheRoadBoundGrowsWithTheRoadAndTheCrashes) {
  // The new player's road ends at 450, one tile further for every 5 levels.
  EXPECT_DOUBLE_EQ(EconomyAuditor::RoadEndZ(50), 450.0);
  EXPECT_DOUBLE_EQ(EconomyAuditor::RoadEndZ(55), 460.0);
  const double plain = EconomyAuditor::RunSecondsBound(50, 0.0, 0, 0);
  // At least the road at cruising speed (about 14 s), not much more.
  EXPECT_GT(plain, 450.0 / 32.2);
  // The road takes 450 / 32.2, about 14 s, so the bound must stay under about 17 s; a looser one
  // would let a run that hangs pass as a slow one.
  EXPECT_LT(plain, 450.0 / 32.2 + 3.0);
  // A crash brings the 2-second countdown and the 2-second offer.
  EXPECT_GT(EconomyAuditor::RunSecondsBound(50, 0.0, 1, 1) - plain, 4.0);
}

// ---- the bot in this process, with a lying view of the record ---------------------------------------

using test::FreshDevice;

// The true record, bent once the first run has been banked.
class BentSave final : public SaveView {
 public:
  enum class Bend { None, Gold, Best, Videos };
  explicit BentSave(Bend bend) : bend_(bend) {}
  std::optional<SaveSnapshot> Read() override {
    std::optional<SaveSnapshot> s = real_.Read();
    // A best score of 0 means that no run has been banked, so the auditor opens its books on the
    // true record. Bent from the start, the extra 7 Gold would be taken as opening balance and
    // would not stand out.
    if (!s || bend_ == Bend::None || s->bestScore == 0) return s;
    // The change is made to the returned copy alone; the game's own save stays true and play goes
    // on as usual.
    if (bend_ == Bend::Gold) s->gold += 7;
    if (bend_ == Bend::Best) s->bestScore -= 1;
    if (bend_ == Bend::Videos) s->rvWatched += 1;
    return s;
  }

 private:
  FileSaveView real_;
  Bend bend_;
};

class AutoplayInProcess : public ::testing::Test {
 protected:
  // The device state is reset before and after each test, because the game runs inside the test
  // process and its statics would otherwise reach the next test.
  void SetUp() override { FreshDevice(); }
  void TearDown() override {
    FreshDevice();
    // Leaves no log file set for the tests that follow.
    log::SetFileSink(nullptr);
  }

  int Play(BentSave::Bend bend, int runs, std::string& out, std::string& err) {
    TempFolder dir;
    LaunchOptions launch;
    launch.dataDir = (dir / "data");
    launch.seed = 11;
    int code = -1;
    {
      // The inner block ends the app's life before the function returns, while the folder declared
      // above still exists, so anything written on closing has a place to go.
      GameApp app(launch, content::BuildMainScene);
      AutoplayOptions options;
      options.runs = runs;
      options.seed = 11;
      options.jsonRuns = true;
      BentSave save(bend);
      std::ostringstream o, e;
      code = Autoplay(app, options, save, o, e).Run();
      out = o.str();
      err = e.str();
    }
    return code;
  }
};

TEST_F(AutoplayInProcess, AnHonestRecordPassesEveryRun) {
  std::string out, err;
  EXPECT_EQ(Play(BentSave::Bend::None, 2, out, err), 0) << err;
  EXPECT_EQ(Lines(out).size(), 3u) << out;
  EXPECT_EQ(err, "");
}

TEST_F(AutoplayInProcess, AFullDiskIsPlayedThroughAndTheFailedSavesAreCounted) {
  // The disk fills after the first few saves and has room again some saves later.
  int saves = 0;
  // Each save is counted when it creates its temporary file. Saves 4 to 11 then fail at the write
  // step, 12 - 4 = 8 of them, which is the number the summary must report.
  SaveSystem::SetFaultHookForTesting([&saves](SaveSystem::Step step) {
    if (step == SaveSystem::Step::CreateTemp) ++saves;
    return saves >= 4 && saves < 12 && step == SaveSystem::Step::WriteTemp ? SaveSystem::Fault::Fail
                                                                           : SaveSystem::Fault::None;
  });
  std::string out, err;
  const int code = Play(BentSave::Bend::None, 4, out, err);
  // The hook refers to the local counter, so it must be taken out before this function returns; it
  // is done ahead of the checks.
  SaveSystem::SetFaultHookForTesting(nullptr);
  EXPECT_EQ(code, 0) << err;
  const nlohmann::json summary = nlohmann::json::parse(Lines(out).back());
  EXPECT_EQ(summary["ok"], true);
  EXPECT_EQ(summary["runs"], 4);
  EXPECT_EQ(summary["failedSaves"], 8);
}

TEST_F(AutoplayInProcess, ABrokenRuleFailsTheSessionAndNamesTheRule) {
  struct Case {
    BentSave::Bend bend;
    const char* message;
  };
  const Case cases[] = {{BentSave::Bend::Gold, "Gold is"},
                        {BentSave::Bend::Best, "the best score is"},
                        {BentSave::Bend::Videos, "rvWatched is"}};
  for (const Case& c : cases) {
    std::string out, err;
    // Three runs are asked for, but the session must stop at the first audit with exit code 1.
    EXPECT_EQ(Play(c.bend, 3, out, err), 1) << c.message;
    EXPECT_NE(err.find("invariant broken: after run 1"), std::string::npos) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // The summary still comes, marked as failed, after no run line at all.
    const std::vector<std::string> lines = Lines(out);
    // The audit comes before the run line is printed, so the summary is the single line of output.
    ASSERT_EQ(lines.size(), 1u) << out;
    EXPECT_EQ(nlohmann::json::parse(lines.back())["ok"], false);
  }
}

}  // namespace
}  // namespace bm::app
