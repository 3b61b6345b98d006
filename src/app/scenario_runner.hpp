#pragma once
// Runs a scenario script against the game, one command a line ('#' starts a comment).
// Exit codes: 0 done, 1 a failed expect or click, 2 a bad script line or a command that is not
// available.
#include <nlohmann/json.hpp>

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "app/state_dump.hpp"

namespace bm::app {

// A failure of a script line: exit code and message.
struct ScriptError {
  int exitCode;
  std::string message;
};

class ScenarioRunner {
 public:
  using Args = std::vector<std::string>;
  // A command handler; throws ScriptError for bad arguments or failures.
  using Command = std::function<void(const Args&)>;

  ScenarioRunner(GameApp& app, std::ostream& out);

  // Adds or replaces a command (subsystems add theirs: ads, consent, screenshot...).
  void AddCommand(const std::string& name, Command command);
  StateDump& dump() { return dump_; }

  // Runs the script file; returns the exit code. Messages go to the log (stderr).
  int RunFile(const std::string& path);
  // Runs script text; `source` names it in messages.
  int RunText(const std::string& text, const std::string& source);
  // Runs one line (the web page's test hook does this): exit code 0 and no message when it ran.
  ScriptError RunLine(const std::string& line);

  // Splits a line into words after stripping its comment; expect's VALUE is the rest of the line.
  static Args Tokenize(const std::string& line);
  static std::string StripComment(const std::string& line);
  // Evaluates `actual OP expected` as the expect command does.
  static bool Compare(const nlohmann::json& actual, const std::string& op, const nlohmann::json& expected);
  // A dotted path into a dump ("car.z", "analytics.0.name"); null when absent.
  static nlohmann::json Lookup(const nlohmann::json& root, const std::string& path, bool* found = nullptr);

  nlohmann::json Dump();

  // `call` with its words as given (TARGET, Component.Operation, ARGS...), never read from text:
  // replay playback calls this. Throws ScriptError as the command does.
  void Call(const Args& words);

  // The most game time one frames, steps or seconds command may run: an hour.
  static constexpr int64_t kMaxFrames = 60 * 60 * 60;
  static constexpr int64_t kMaxSteps = 50 * 60 * 60;
  static constexpr double kMaxSeconds = 60.0 * 60.0;

 private:
  void AddCoreCommands();
  void RunFrames(int64_t n);
  void DrainLog();

  GameApp& app_;
  std::ostream& out_;
  StateDump dump_;
  std::map<std::string, Command> commands_;
  std::vector<std::string> pendingLog_;
  std::optional<nlohmann::json> lastRoad_;  // the list of the last `dump road`
  bool quit_ = false;
};

// Each subsystem's runner commands (the runner adds them at construction).
void AddAdsCommands(ScenarioRunner& runner);       // ads fill|latency|reward|close|fail-display
void AddServicesCommands(ScenarioRunner& runner);  // consent accept|reject|error

}  // namespace bm::app
