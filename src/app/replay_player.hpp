#pragma once
// Plays a replay back: the game is started from the replay's header on a fresh temporary data
// folder (never the player's own), the inputs are given to it in their order between the same
// frames of the same length, and at each stored check the scene's state is compared with the
// recording's. Exit codes: 0 every check matched, 1 the first difference (its second and the
// first object that differs), 2 a replay file that cannot be used.
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/game_app.hpp"
#include "app/replay_state.hpp"
#include "platform/replay/replay_file.hpp"

namespace bm::app {

class ScenarioRunner;

class ReplayPlayer {
 public:
  enum class Status { Playing, Matched, Differs, Unusable };

  // The app must be made from the replay's header (see PlayReplay) and not started.
  ReplayPlayer(GameApp& app, const replay::Replay& replay);
  ~ReplayPlayer();

  // Plays the records up to and including the next frame; Playing while there is more.
  Status Step();
  // Steps until the end or the first difference.
  Status Run();
  // What went wrong (Differs, Unusable) or what was checked (Matched).
  const std::string& message() const { return message_; }
  // Replay time played so far, in seconds.
  double clock() const { return clock_; }
  // One hash of the whole state at the final check, once it matched: a golden run pins it.
  const std::optional<uint32_t>& finalState() const { return finalState_; }

 private:
  bool Apply(const engine::TapeEvent& event);
  Status Compare(const replay::Check& check);
  std::string Where() const;

  GameApp& app_;
  const replay::Replay& replay_;
  size_t next_ = 0;
  double clock_ = 0.0;
  uint64_t frames_ = 0;
  uint64_t checks_ = 0;
  size_t lastFrameIndex_ = 0;
  ReplayState state_;
  std::unordered_map<uint32_t, replay::StateEntry> recorded_;
  std::unique_ptr<ScenarioRunner> runner_;  // resolves recorded `call` lines as the runner did
  std::string message_;
  std::optional<uint32_t> finalState_;
};

// The state's hash as eight hex digits, as playback prints it.
std::string StateHashText(uint32_t hash);

// A game made from a replay's header on a fresh temporary data folder (never the player's own;
// removed with the stage), the device and the process as new, and its player: what playback
// runs on, headless, in a window or in the browser's page.
class ReplayStage {
 public:
  // Throws std::runtime_error when the folder or the game cannot be made.
  ReplayStage(const replay::Replay& replay, bool windowed, engine::Scene::Builder builder);
  ~ReplayStage();
  ReplayStage(const ReplayStage&) = delete;
  ReplayStage& operator=(const ReplayStage&) = delete;

  GameApp& app() { return *app_; }
  ReplayPlayer& player() { return *player_; }

 private:
  std::string folder_;
  std::unique_ptr<GameApp> app_;
  std::unique_ptr<ReplayPlayer> player_;
};

// Reads and checks a replay file; nullopt, with the reason written to err, when it cannot be used.
std::optional<replay::Replay> LoadReplay(const std::string& file, std::ostream& err);

// Reads the file, builds the game from its header on a temporary data folder, plays it back
// (in a window at the recorded speed when windowed, else as fast as it goes) and reports to err.
// Returns the exit code.
int PlayReplay(const std::string& file, bool windowed, engine::Scene::Builder builder, std::ostream& err);

// The settings a replay's header stands for, as a settings file's text.
std::string ReplaySettingsText(const replay::Header& header);

}  // namespace bm::app
