// A crash report carries the replay of the run in progress: the replay ends with the crash's
// signal, a copy stands beside the report, and playing it back crashes in the same frame.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/replay_player.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/sdk/crash_reporter.hpp"
#include "replay_world.hpp"

namespace bm::app {
namespace {

namespace fs = std::filesystem;

// Moves every frame, and faults while the key "k" is held: a bug that input sets off.
class Trap : public engine::Component {
  BM_COMPONENT(Trap)
 public:
  void Update() override {
    transform().Translate({0.0f, 0.0f, scene().time().deltaTime});
    if (scene().input().GetKey("k")) std::raise(SIGSEGV);
  }
};

void TrapScene(engine::Scene& s) { s.CreateObject("trap").AddComponent<Trap>(); }

// Faults on a thread of its own once the key "k" is down, while the game goes on recording.
class WorkerTrap : public engine::Component {
  BM_COMPONENT(WorkerTrap)
 public:
  void Update() override {
    transform().Translate({0.0f, 0.0f, scene().time().deltaTime});
    if (!started_ && scene().input().GetKey("k")) {
      started_ = true;
      std::thread([] { std::raise(SIGSEGV); }).detach();
    }
  }

 private:
  bool started_ = false;
};

void WorkerTrapScene(engine::Scene& s) { s.CreateObject("trap").AddComponent<WorkerTrap>(); }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void ErrTo(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) ::dup2(fd, STDERR_FILENO);
}

// Waits for the child; its signal, or 0 when it exited.
int DeathSignal(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// The crash replay's path, as the crash reporter names it on stderr; empty when it names none.
std::string CrashReplayNamedIn(const std::string& err) {
  const std::string marker = "the replay of the run is in ";
  const size_t at = err.find(marker);
  if (at == std::string::npos) return "";
  return err.substr(at + marker.size(), err.find('\n', at) - at - marker.size());
}

TEST(ReplayCrash, ACrashReportsReplayCrashesAgainInTheSameFrame) {
  test::TempFolder folder("replay-crash");
  // A thread of an earlier test (the Android UI thread) would not exist in the children: it ends
  // here, before they are forked.
  test::FreshDevice();
  const pid_t recorder = ::fork();
  ASSERT_GE(recorder, 0);
  if (recorder == 0) {
    ErrTo(folder / "record.txt");
    test::RecordedWorld world("", TrapScene);
    sdk::CrashReporter::DefaultInstance();
    world.Script("frames 90\nkey down k\nframes 10\n");
    ::_exit(99);
  }
  // The child made its own folder; find it through the report it names on stderr.
  ASSERT_EQ(DeathSignal(recorder), SIGSEGV) << ReadText(folder / "record.txt");
  const std::string copy = CrashReplayNamedIn(ReadText(folder / "record.txt"));
  ASSERT_FALSE(copy.empty()) << ReadText(folder / "record.txt");
  ASSERT_TRUE(copy.ends_with(".bmreplay")) << copy;
  const std::string report = copy.substr(0, copy.size() - 9) + ".txt";
  EXPECT_NE(ReadText(report).find("replay: " + copy), std::string::npos) << ReadText(report);

  const replay::Replay r = replay::ReadReplayFile(copy);
  ASSERT_TRUE(r.crashed());
  EXPECT_EQ(r.records.back().signal, SIGSEGV);
  int frames = 0;
  for (const auto& rec : r.records) frames += rec.tag == replay::Tag::Frame || rec.tag == replay::Tag::FrameSame;
  EXPECT_EQ(frames, 91);  // the crash came in the first frame with the key held
  // The replay the run was writing is closed the same way.
  const std::string original = fs::path(copy).parent_path().parent_path().parent_path() / "run.bmreplay";
  EXPECT_TRUE(replay::ReadReplayFile(original).crashed());

  const pid_t player = ::fork();
  ASSERT_GE(player, 0);
  if (player == 0) {
    ErrTo(folder / "play.txt");
    // The fault ends the process as it would on a phone (a sanitizer's handler would exit instead).
    std::signal(SIGSEGV, SIG_DFL);
    std::ostringstream ignored;
    ::_exit(PlayReplay(copy, false, TrapScene, ignored) + 100);
  }
  EXPECT_EQ(DeathSignal(player), SIGSEGV) << ReadText(folder / "play.txt");
  EXPECT_NE(ReadText(folder / "play.txt").find("playing frame 91, in which the recorded run crashed (signal 11)"),
            std::string::npos)
      << ReadText(folder / "play.txt");

  // Without the key that set it off, playback goes through the crash's frame: a difference.
  replay::Replay without = r;
  std::erase_if(without.records, [](const replay::Record& rec) {
    return rec.tag == replay::Tag::Input && rec.input.kind == engine::TapeKind::KeyDown;
  });
  const std::string changed = folder / "without-key.bmreplay";
  test::RecordedWorld::WriteText(changed, replay::EncodeReplay(without));
  std::ostringstream message;
  EXPECT_EQ(PlayReplay(changed, false, TrapScene, message), 1);
  EXPECT_NE(message.str().find("the recorded run crashed (signal 11) in frame 91"), std::string::npos) << message.str();
}

TEST(ReplayCrash, ACrashOnAnotherThreadEndsTheReplayWithItsCrashRecord) {
  test::TempFolder folder("replay-crash");
  test::FreshDevice();
  const pid_t recorder = ::fork();
  ASSERT_GE(recorder, 0);
  if (recorder == 0) {
    ErrTo(folder / "record.txt");
    test::RecordedWorld world("", WorkerTrapScene);
    sdk::CrashReporter::DefaultInstance();
    // The main thread records on, a check a second, while the crash is being reported.
    world.Script("frames 90\nkey down k\nframes 100000\n");
    ::_exit(99);
  }
  ASSERT_EQ(DeathSignal(recorder), SIGSEGV) << ReadText(folder / "record.txt");
  const std::string copy = CrashReplayNamedIn(ReadText(folder / "record.txt"));
  ASSERT_FALSE(copy.empty()) << ReadText(folder / "record.txt");
  const std::string original = fs::path(copy).parent_path().parent_path().parent_path() / "run.bmreplay";
  // Nothing follows the Crash record, in the copy or in the replay the run was writing.
  for (const std::string& path : {copy, original}) {
    SCOPED_TRACE(path);
    try {
      const replay::Replay r = replay::ReadReplayFile(path);
      EXPECT_TRUE(r.crashed());
      EXPECT_EQ(r.records.back().signal, SIGSEGV);
    } catch (const replay::ReplayError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

}  // namespace
}  // namespace bm::app
