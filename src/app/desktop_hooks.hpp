#pragma once
// Playing in a window: the interactive game, a scenario script driving the visible game, and
// screenshots (F12, --screenshot, the runner's `screenshot FILE`).
#include <cstdint>
#include <optional>

#include <glm/glm.hpp>
#include <string>

#include "app/game_app.hpp"
#include "app/replay_player.hpp"
#include "app/scenario_runner.hpp"

namespace bm::app {

struct WindowedRun {
  std::string script;          // run this script in the window (then exit with its code)
  std::string screenshotPath;  // save a PNG after `frames` frames, then exit
  int64_t frames = 60;
  std::string size;  // WIDTHxHEIGHT of the window; empty: 540 x 960
};

// "1280x720" as a width and height of 64 to 8192 pixels each; nothing for anything else.
std::optional<glm::ivec2> ParseWindowSize(const std::string& text);

// Whether this build has the desktop front end.
bool HasWindow();

// Opens the window, builds the scene and plays (or runs the script, or takes the screenshot).
// The scene must not be started yet: the sound device has to be in place before its sources are
// made. Returns the process's exit code.
int RunWindowed(GameApp& app, const WindowedRun& run);

// Plays a replay in a window that only shows it, at the speed it was recorded. windowCode is 2
// when no window could be opened; once the window is closed the rest plays as fast as it goes,
// so every check is still made.
ReplayPlayer::Status PlayReplayInWindow(GameApp& app, ReplayPlayer& player, int& windowCode);

// The runner's `screenshot FILE` without a window: exit 2.
void AddHeadlessScreenshotCommand(ScenarioRunner& runner);

}  // namespace bm::app
