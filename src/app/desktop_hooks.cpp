#include "app/desktop_hooks.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "platform/engine/log.hpp"
#include "platform/engine/renderers.hpp"

#if BM_WITH_DESKTOP
#include "content/palette.hpp"
#include "platform/desktop/front_end.hpp"
#endif

namespace bm::app {
namespace {

[[maybe_unused]] constexpr float kFixedFrame = 1.0f / 60.0f;

[[maybe_unused]] void NeedPath(const ScenarioRunner::Args& a) {
  if (a.size() != 1) throw ScriptError{2, "usage: screenshot FILE"};
}

}  // namespace

std::optional<glm::ivec2> ParseWindowSize(const std::string& text) {
  int w = 0, h = 0;
  char x = 0, rest = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x') return std::nullopt;
  if (w < 64 || h < 64 || w > 8192 || h > 8192) return std::nullopt;
  return glm::ivec2(w, h);
}

void AddHeadlessScreenshotCommand(ScenarioRunner& runner) {
  runner.AddCommand("screenshot", [](const ScenarioRunner::Args& a) {
    NeedPath(a);
    throw ScriptError{2, "screenshot needs the window (run without --headless)"};
  });
}

#if BM_WITH_DESKTOP

bool HasWindow() { return true; }

namespace {

void UseGamePalette(render::RenderStyle& style) {
  namespace pal = content::palette;
  style.skyTop = glm::vec3(pal::kSkyTop);
  style.skyHorizon = glm::vec3(pal::kFog);
  style.ground = glm::vec3(pal::kGrass);
}

// The visible game driven by a script: each of its frames is drawn at the fixed step.
int RunScript(GameApp& app, desktop::FrontEnd& fe, const std::string& script) {
  app.SetFrameHook([&fe] {
    if (!fe.PumpEvents()) throw ScriptError{1, "the window was closed before the script ended"};
    fe.Draw();
    fe.Pace();
  });
  ScenarioRunner runner(app, std::cout);
  runner.AddCommand("screenshot", [&fe](const ScenarioRunner::Args& a) {
    NeedPath(a);
    fe.Draw();  // what the window shows now, also before the first frame
    if (fe.SaveScreenshot(a[0]) == desktop::ScreenshotResult::Failed) {
      throw ScriptError{1, "screenshot not saved: " + a[0]};
    }
  });
  // Nothing is drawn before the script's first frame: it draws the menu at once, as play does.
  const int code = runner.RunFile(script);
  app.SetFrameHook(nullptr);
  return code;
}

int RunScreenshot(GameApp& app, desktop::FrontEnd& fe, const WindowedRun& run) {
  app.SetFrameHook([&fe] {
    fe.PumpEvents();
    fe.Draw();
  });
  for (int64_t i = 0; i < run.frames && !fe.closed(); ++i) app.Frame(kFixedFrame);
  app.SetFrameHook(nullptr);
  fe.Draw();
  return fe.SaveScreenshot(run.screenshotPath) == desktop::ScreenshotResult::Saved ? 0 : 1;
}

int Play(GameApp& app, desktop::FrontEnd& fe) {
  app.SetFrameHook([&fe] {
    fe.Draw();
    fe.Pace();
  });
  auto last = std::chrono::steady_clock::now();
  while (fe.PumpEvents()) {
    const auto now = std::chrono::steady_clock::now();
    // The real clock, capped so a stall (a dragged window) does not fast-forward the game.
    const float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.1f);
    last = now;
    if (fe.GameRuns()) {
      app.Frame(dt);
    } else {
      // Paused: the clock stands, the picture and its notice stay on screen.
      fe.Draw();
      fe.Pace();
    }
  }
  app.SetFrameHook(nullptr);
  fe.StorePlacement();
  return 0;
}

}  // namespace

ReplayPlayer::Status PlayReplayInWindow(GameApp& app, ReplayPlayer& player, int& windowCode) {
  desktop::FrontEndOptions options;
  options.watchOnly = true;
  options.vsync = false;  // the replay's own frame times set the pace
  options.width = engine::Screen::width;
  options.height = engine::Screen::height;
  std::string error;
  auto fe = desktop::FrontEnd::Open(app.scene(), options, &error);
  if (!fe) {
    log::Error("cannot open the window: {} (use --headless to play the replay without one)", error);
    windowCode = 2;
    return ReplayPlayer::Status::Unusable;
  }
  UseGamePalette(fe->style());
  const auto start = std::chrono::steady_clock::now();
  ReplayPlayer::Status status = ReplayPlayer::Status::Playing;
  const auto late = std::chrono::milliseconds(100);
  while (status == ReplayPlayer::Status::Playing && fe->PumpEvents()) {
    status = player.Step();
    // Real speed: each frame is shown when as much time has passed as the recording had; a
    // frame that is already late is not drawn, so slow drawing never slows the game.
    const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(player.clock()));
    if (std::chrono::steady_clock::now() < due + late) fe->Draw();
    std::this_thread::sleep_until(due);
  }
  return status == ReplayPlayer::Status::Playing ? player.Run() : status;
}

int RunWindowed(GameApp& app, const WindowedRun& run) {
  desktop::FrontEndOptions options;
  if (const auto size = ParseWindowSize(run.size)) {
    options.width = size->x;
    options.height = size->y;
  }
  // A recording takes the mixer's output instead of the speakers.
  options.sound = app.options().audioOut.empty();
  options.msaa = app.settings().video.msaa;
  // Only play opens where it last closed: scripts and screenshots keep the one known size.
  options.rememberPlacement = run.script.empty() && run.screenshotPath.empty();
  std::string error;
  auto fe = desktop::FrontEnd::Open(app.scene(), options, &error);
  if (!fe) {
    log::Error("cannot open the window: {} (use --headless to run without one)", error);
    return 2;
  }
  UseGamePalette(fe->style());
  app.Start();
  if (!run.script.empty()) return RunScript(app, *fe, run.script);
  if (!run.screenshotPath.empty()) return RunScreenshot(app, *fe, run);
  return Play(app, *fe);
}

#else

bool HasWindow() { return false; }

ReplayPlayer::Status PlayReplayInWindow(GameApp& /*app*/, ReplayPlayer& /*player*/, int& windowCode) {
  log::Error("this build has no window; play the replay with --headless");
  windowCode = 2;
  return ReplayPlayer::Status::Unusable;
}

int RunWindowed(GameApp& /*app*/, const WindowedRun& /*run*/) {
  log::Error("this build has no window; run with --headless");
  return 2;
}

#endif

}  // namespace bm::app
