// The problem report: its parts read back as written, the replay inside it plays as a replay
// file does, and a damaged, truncated, newer or hollow report is refused with its reason. Made
// from the settings panel, it holds the newest run, and that run plays back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/problem_report.hpp"
#include "app/replay_player.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/replay/problem_report.hpp"
#include "platform/replay/replay_file.hpp"
#include "platform/sdk/problem_reporter.hpp"
#include "platform/ui/widgets.hpp"
#include "replay_world.hpp"
#include "support/temp_dir.hpp"

namespace bm::replay {
namespace {

namespace fs = std::filesystem;

// A replay of a start and one second, finished.
std::string SmallReplay() {
  Replay r;
  r.header.gameVersion = "1.0.0";
  r.header.mode = "play";
  for (Tag tag : {Tag::Start, Tag::Frame, Tag::Check, Tag::End}) {
    r.records.push_back({});
    r.records.back().tag = tag;
  }
  r.records[1].dt = 1.0f;
  r.records[2].check.second = 1;
  r.records[2].check.frame = 1;
  r.records[2].check.final = true;
  return EncodeReplay(r);
}

std::string Refusal(std::string_view bytes) {
  try {
    ParseReport(bytes);
  } catch (const ReplayError& e) {
    return e.what();
  }
  return "(read)";
}

TEST(ProblemReport, ItsPartsReadBackAsWritten) {
  const ProblemReport written{"{\"game\": \"1.0.0\"}", "[info] a line\n", SmallReplay()};
  const std::string bytes = EncodeReport(written);
  EXPECT_TRUE(IsReport(bytes));
  EXPECT_FALSE(IsReport(written.replay));
  EXPECT_EQ(ParseReport(bytes), written);
}

TEST(ProblemReport, WhatIsNotAWholeReportIsRefusedWithItsReason) {
  const std::string good = EncodeReport({"{}", "log", SmallReplay()});
  std::string newer = good;
  newer[8] = 2;
  std::string zero = good;
  zero[8] = 0;
  const std::string hollow = EncodeReport({"{}", "log", "BMREPORT but no replay"});
  const std::string nested = EncodeReport({"{}", "log", good});
  struct Case {
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {good.substr(0, 10), "truncated report: it ends before its version"},
      {good.substr(0, 12), "truncated report: it ends before its description"},
      {good.substr(0, good.size() - 1), "truncated report: its replay is cut off"},
      {good + "x", "damaged report: bytes after its replay"},
      {newer, "made by a newer game: report format 2"},
      {zero, "damaged report: report format 0 does not exist"},
      {hollow, "damaged report: what it holds as its replay is no replay"},
      {nested, "damaged report: what it holds as its replay is no replay"},
      {SmallReplay(), "not a problem report"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_NE(Refusal(c.bytes).find(c.reason), std::string::npos) << Refusal(c.bytes);
  }
}

TEST(ProblemReport, AReportIsReadAsTheReplayItHoldsAndItsDamageIsRefused) {
  test::TempFolder folder{"report"};
  const std::string good = EncodeReport({"{}", "log", SmallReplay()});
  test::WriteText(folder / "whole.bmreport", good);
  EXPECT_EQ(ReadReplayFile(folder / "whole.bmreport").records.size(), 4u);
  test::WriteText(folder / "cut.bmreport", good.substr(0, good.size() - 3));
  EXPECT_THROW(ReadReplayFile(folder / "cut.bmreport"), ReplayError);
  // The replay inside is held to the same checks as a replay file.
  const std::string replay = SmallReplay();
  test::WriteText(folder / "cut-replay.bmreport", EncodeReport({"{}", "log", replay.substr(0, replay.size() - 2)}));
  EXPECT_THROW(ReadReplayFile(folder / "cut-replay.bmreport"), ReplayError);
}

}  // namespace
}  // namespace bm::replay

namespace bm::app {
namespace {

namespace fs = std::filesystem;

TEST(ProblemReportFromTheGame, ThePanelsButtonReportsTheRunBeingPlayedAndItPlaysBack) {
  test::RecordedWorld world;
  sdk::ProblemReporter::Install([] { return SaveProblemReport({"desktop", 540, 960, 1.0, ""}); });
  ASSERT_EQ(world.Script(
                "seconds 1\nrestart\nseconds 1\nclick PlayButton\nseconds 2.5\ncall GM GameManager.EndPlay\nseconds 3\n"
                "click backToMainMenuButton\nframes 1\nclick SettingsButton\nframes 1\n"
                "click ReportProblemButton\nframes 1\n"),
            0);
  sdk::ProblemReporter::Install(nullptr);
  const fs::path reports = world.folder / "data/reports";
  ASSERT_TRUE(fs::is_directory(reports));
  const fs::path report = fs::directory_iterator(reports)->path();
  const engine::GameObject* shown = world.app->scene().FindByName("SettingsReportText");
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->activeInHierarchy());
  EXPECT_EQ(shown->GetComponent<ui::Text>()->text, "REPORT SAVED: " + report.string());

  std::ifstream in(report, std::ios::binary);
  const replay::ProblemReport parts = replay::ParseReport(std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_NE(parts.description.find("\"build\": \"desktop\""), std::string::npos) << parts.description;
  EXPECT_NE(parts.log.find("recording this run to"), std::string::npos) << "the log is not in it";
  EXPECT_EQ(parts.log.find("sdk_key"), std::string::npos);
  // The run as recorded up to its last whole second: 7.6 s were played before the press.
  const replay::Replay run = replay::ParseReplay(parts.replay);
  uint64_t lastSecond = 0;
  for (const auto& rec : run.records) {
    if (rec.tag == replay::Tag::Check) lastSecond = rec.check.second;
  }
  EXPECT_EQ(lastSecond, 7u);
  world.Finish();
  std::ostringstream err;
  EXPECT_EQ(PlayReplay(report, false, content::BuildMainScene, err), 0) << err.str();
  // The whole run, the press in it, plays back too: where the report went is no state of the game.
  EXPECT_EQ(PlayReplay(world.replayPath, false, content::BuildMainScene, err), 0) << err.str();
}

}  // namespace
}  // namespace bm::app
