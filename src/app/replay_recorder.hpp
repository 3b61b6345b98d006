#pragma once
// Records the run of this process into a replay file as it goes: the header when recording
// starts (before the scene is built), then every outside input, frame, restart and, after each
// whole second, the state's check; Finish() adds the final check and the end. Records are kept
// in memory and written with each check (or when the buffer fills), so the file on disk holds the
// run up to its last second; a crash writes what is kept before its own record, so the file the
// crash reporter carries holds the run up to the crash (see CrashReporter::AttachReplay).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_app.hpp"
#include "app/replay_state.hpp"
#include "platform/engine/input_tape.hpp"
#include "platform/sdk/crash_reporter.hpp"
#include "platform/storage/durable_file.hpp"

namespace bm::app {

// Where replays are kept: the data folder's replays/, the last kKeptReplays of them.
constexpr int kKeptReplays = 20;
std::string ReplaysFolder();
// A new file name in ReplaysFolder() (created, mode 0700). A replay there that a process left
// without its end is closed at its last check (see replay::CloseCutOffRun); then the oldest go
// until the newest kKeptReplays - 1 are left, holding at most budgetBytes between them, to make
// room for the new one.
std::string NewReplayPath(uint64_t budgetBytes = UINT64_MAX);

// The file the process is recording into now; empty when none.
std::string RecordingPath();

class ReplayRecorder final : public engine::InputTape, public FrameObserver {
 public:
  // Creates path (it must not exist) and writes the header: the app's settings, the data
  // folder's start files, the generator and the screen as they are now. Becomes the process's
  // input tape and the app's observer. Throws std::runtime_error when the file cannot be made.
  ReplayRecorder(GameApp& app, std::string path, std::string mode, bool windowed);
  // Finishes the recording if Finish() was not called.
  ~ReplayRecorder() override;
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  // The final check and the end; the file is synced and closed, and recording stops.
  void Finish();
  const std::string& path() const { return path_; }

  void Note(const engine::TapeEvent& event) override;
  void BeforeStart() override;
  void BeforeFrame(float dt) override;
  void AfterFrame() override;
  void BeforeRestart() override;

 private:
  // Records wait in memory until the next Flush(); one larger than the buffer goes at once.
  void Queue(std::string_view bytes);
  void Flush();
  // ofPending: the bytes are those of the pending buffer, emptied once they are written.
  void WriteNow(std::string_view bytes, bool ofPending = false);
  void WriteCheck(bool final);
  void SampleDevice();

  GameApp& app_;
  std::string path_;
  std::unique_ptr<storage::AppendFile> file_;
  bool failed_ = false;
  static constexpr size_t kPendingBytes = 64 << 10;
  std::unique_ptr<char[]> pendingBytes_;
  sdk::CrashReporter::PendingReplay pending_;
  ReplayState state_;
  std::vector<replay::StateEntry> stored_;  // as of the last check, by key
  std::vector<replay::StateEntry> now_;     // the check being written
  std::optional<float> lastDt_;
  double clock_ = 0.0;
  uint64_t frames_ = 0;
  uint64_t lastSecond_ = 0;
  int screenWidth_ = 0;
  int screenHeight_ = 0;
  std::optional<bool> autoNet_;
  std::optional<bool> touch_;
};

}  // namespace bm::app
