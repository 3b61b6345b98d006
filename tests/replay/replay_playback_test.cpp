// Playing runs back: a scripted run and an autoplay session replay to the same state at every
// check, and a replay with one input changed is caught at the second it takes effect, naming
// the object that went another way.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/replay_player.hpp"
#include "replay_world.hpp"
#include "tools/bot/autoplay.hpp"

namespace bm::app {
namespace {

using test::RecordedWorld;

// Menu, play, a few drags and boosts, a crash or the end: most of what a run does.
constexpr const char* kDrive = R"(
seconds 1
restart
seconds 1
click PlayButton
seconds 1
pointer down 270
pointer move 200
seconds 0.5
pointer move 340
seconds 0.7
key down space
frames 2
key up space
pointer move 250
seconds 3
pointer up
seconds 4
)";

struct Played {
  int code = -1;
  std::string message;
};

Played Play(const std::string& path) {
  std::ostringstream err;
  Played p;
  p.code = PlayReplay(path, false, content::BuildMainScene, err);
  p.message = err.str();
  return p;
}

TEST(ReplayPlayback, AScriptedRunPlaysBackToTheSameStateAtEveryCheck) {
  RecordedWorld world;
  ASSERT_EQ(world.Script(kDrive), 0);
  world.Finish();
  const replay::Replay r = replay::ReadReplayFile(world.replayPath);
  int checks = 0;
  for (const auto& rec : r.records) checks += rec.tag == replay::Tag::Check;
  // A check after each whole second of the 11.2 s (the frames of both processes), and the final one.
  EXPECT_EQ(checks, 12);
  const Played p = Play(world.replayPath);
  EXPECT_EQ(p.code, 0) << p.message;
  EXPECT_NE(p.message.find("every check matched"), std::string::npos) << p.message;
}

TEST(ReplayPlayback, OneChangedInputIsCaughtAtTheSecondItTakesEffect) {
  RecordedWorld world;
  ASSERT_EQ(world.Script(kDrive), 0);
  world.Finish();
  struct Case {
    const char* what;
    std::function<bool(engine::TapeEvent&)> change;  // true when it changed this input
    const char* object;
    const char* second;  // where the changed input falls: 3.5 s and 4.2 s into the script
  };
  const Case cases[] = {
      {"a steering drag goes the other way",
       [](engine::TapeEvent& e) {
         if (e.kind != engine::TapeKind::PointerMove || e.x != 340.0f) return false;
         e.x = 120.0f;
         return true;
       },
       "\"Car\"", "at second 4 "},
      {"a boost press is a different key",
       [](engine::TapeEvent& e) {
         if (e.kind != engine::TapeKind::KeyDown || e.text != "space") return false;
         e.text = "x";
         return true;
       },
       "\"Car\"", "at second 5 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    replay::Replay r = replay::ReadReplayFile(world.replayPath);
    bool changedOne = false;
    for (size_t i = 0; i < r.records.size() && !changedOne; ++i) {
      changedOne = r.records[i].tag == replay::Tag::Input && c.change(r.records[i].input);
    }
    ASSERT_TRUE(changedOne) << "the input to change is not in the recording";
    const std::string changed = world.folder / "changed.bmreplay";
    RecordedWorld::WriteText(changed, replay::EncodeReplay(r));
    const Played p = Play(changed);
    EXPECT_EQ(p.code, 1) << p.message;
    EXPECT_NE(p.message.find(c.second), std::string::npos) << p.message << " (expected " << c.second << ")";
    EXPECT_NE(p.message.find(c.object), std::string::npos) << p.message;
  }
}

// A press that cannot be made again names the second it fell in: the first second is second 1.
TEST(ReplayPlayback, APressThatCannotBeMadeNamesTheSecondItFellIn) {
  struct Case {
    const char* script;
    const char* where;
  };
  const Case cases[] = {
      {"click TutorialCloseButton\nseconds 1\n", "at second 1 (after frame 0): the button \"TutorialCloseButton\""},
      {"seconds 1.5\nclick TutorialCloseButton\nseconds 1\n",
       "at second 2 (after frame 90): the button \"TutorialCloseButton\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    RecordedWorld world;
    ASSERT_EQ(world.Script(c.script), 0);
    world.Finish();
    replay::Replay r = replay::ReadReplayFile(world.replayPath);
    bool moved = false;
    for (replay::Record& rec : r.records) {
      if (rec.tag != replay::Tag::Input || rec.input.kind != engine::TapeKind::Click) continue;
      rec.input.object.index = 999999;  // a slot no object holds
      moved = true;
    }
    ASSERT_TRUE(moved) << "no press in the recording";
    const std::string changed = world.folder / "changed.bmreplay";
    RecordedWorld::WriteText(changed, replay::EncodeReplay(r));
    const Played p = Play(changed);
    EXPECT_EQ(p.code, 1) << p.message;
    EXPECT_NE(p.message.find(c.where), std::string::npos) << p.message;
    EXPECT_NE(p.message.find("cannot be pressed"), std::string::npos) << p.message;
  }
}

// The record as the file holds it, with Gold off by 7 once a run has been banked.
class BentGold final : public SaveView {
 public:
  std::optional<SaveSnapshot> Read() override {
    std::optional<SaveSnapshot> s = real_.Read();
    if (s && s->bestScore > 0) s->gold += 7;
    return s;
  }

 private:
  FileSaveView real_;
};

TEST(ReplayPlayback, ABrokenAutoplayRuleNamesTheReplayThatPlaysItBack) {
  RecordedWorld world("[network]\nreachability = \"online\"\n");
  AutoplayOptions options;
  options.runs = 2;
  options.seed = 3;
  options.jsonRuns = true;
  options.replayPath = world.replayPath;
  BentGold save;
  std::ostringstream out, err;
  EXPECT_EQ(Autoplay(*world.app, options, save, out, err).Run(), 1);
  EXPECT_NE(err.str().find("invariant broken: after run 1"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("(replay: " + world.replayPath + ")"), std::string::npos) << err.str();
  world.Finish();
  const Played p = Play(world.replayPath);
  EXPECT_EQ(p.code, 0) << p.message;
}

}  // namespace
}  // namespace bm::app
