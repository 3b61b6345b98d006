// The game in the browser. The page has loaded the data folder from IndexedDB before main runs;
// from then on one frame function runs on each of the page's animation frames. The page's test
// hook (window.brindlemoor) runs scenario-runner lines and reads the runner's dump through the
// functions exported at the end. Watching a replay (the page's ?replay=URL, or a file dropped on
// it) plays it instead, on a folder in memory, and hands the verdict back to the page.
#include <emscripten.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_app.hpp"
#include "app/problem_report.hpp"
#include "app/replay_player.hpp"
#include "app/replay_recorder.hpp"
#include "app/scenario_runner.hpp"
#include "content/main_scene.hpp"
#include "content/palette.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/sdk/problem_reporter.hpp"
#include "platform/storage/durable_file.hpp"
#include "platform/web/browser_online.hpp"
#include "platform/web/browser_storage.hpp"
#include "platform/web/web_audio_device.hpp"
#include "platform/web/web_front_end.hpp"

namespace bm::app {
namespace {

constexpr const char* kDataDir = "/data";
constexpr const char* kSiteSettings = "/site/settings.toml";
constexpr size_t kFrameSamples = 600;
// What the browser's replays/ may hold in all: the save and the rest of the folder stay far
// below what a page is given.
constexpr uint64_t kReplayBudgetBytes = 8ull << 20;

// The JavaScript below is not C++: the formatter leaves it as written.
// clang-format off
EM_JS(int, bm_page_wants_full_log, (), {
  return new URLSearchParams(location.search).get("log") === "debug" ? 1 : 0;
});

EM_JS(void, bm_page_ready, (), {
  if (Module.bmReady) Module.bmReady();
});

EM_JS(void, bm_page_fail, (const char* what, const char* why), {
  if (Module.bmFail) Module.bmFail(UTF8ToString(what), UTF8ToString(why));
});

// The replay the page put in memory to be watched, and whether as fast as it goes; "" for none.
EM_JS(char*, bm_page_watch_path, (), {
  const text = String((Module.bmWatch && Module.bmWatch.path) || "");
  const size = lengthBytesUTF8(text) + 1;
  const copy = _malloc(size);
  stringToUTF8(text, copy, size);
  return copy;
});

EM_JS(int, bm_page_watch_fast, (), { return Module.bmWatch && Module.bmWatch.fast ? 1 : 0; });

EM_JS(void, bm_page_notice, (const char* text), {
  if (Module.bmNotice) Module.bmNotice(UTF8ToString(text));
});

// Hands the bytes to the browser as a download of that name.
EM_JS(void, bm_page_download, (const char* bytes, size_t size, const char* name), {
  const blob = new Blob([HEAPU8.slice(bytes, bytes + size)], { type: "application/octet-stream" });
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = UTF8ToString(name);
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
});

EM_JS(char*, bm_page_user_agent, (), {
  const text = String(navigator.userAgent || "");
  const size = lengthBytesUTF8(text) + 1;
  const copy = _malloc(size);
  stringToUTF8(text, copy, size);
  return copy;
});

EM_JS(void, bm_page_replay_done, (int ok, const char* message), {
  if (Module.bmReplayDone) Module.bmReplayDone(!!ok, UTF8ToString(message));
});
// clang-format on

std::string PageText(char* text) {
  std::string copy = text ? text : "";
  std::free(text);
  return copy;
}

std::unique_ptr<web::WebFrontEnd> OpenFrontEnd(engine::Scene& scene, bool watchOnly) {
  std::string error;
  auto frontEnd = web::WebFrontEnd::Open(scene, "#canvas", &error, watchOnly);
  if (!frontEnd) {
    log::Error("cannot draw the game: {}", error);
    bm_page_fail("WebGL2", error.c_str());
    return nullptr;
  }
  namespace pal = content::palette;
  render::RenderStyle& style = frontEnd->style();
  style.skyTop = glm::vec3(pal::kSkyTop);
  style.skyHorizon = glm::vec3(pal::kFog);
  style.ground = glm::vec3(pal::kGrass);
  return frontEnd;
}

// A crash report the player has not heard of (the module trapped, or threw, last time) is told
// once, at the next start; crashes/told lists those already told.
void TellOfLastCrash(const std::string& dataDir) {
  namespace fs = std::filesystem;
  const std::string folder = dataDir + "/crashes";
  const std::string toldPath = folder + "/told";
  storage::ReadResult told = storage::ReadFile(toldPath, 1 << 20);
  const std::string known = told.status == storage::ReadStatus::Ok ? told.bytes : std::string();
  std::string all;
  bool fresh = false;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("crash-") || !name.ends_with(".txt")) continue;
    all += name + "\n";
    fresh = fresh || known.find(name + "\n") == std::string::npos;
  }
  if (!fresh) return;
  log::Warn("the game stopped unexpectedly last time; its report and its run are kept in {}", folder);
  bm_page_notice(
      "Brindlemoor stopped unexpectedly last time. The run is kept: \"Report a problem\" in the settings sends it.");
  storage::FileError error;
  storage::WriteFileDurably(toldPath, all, error);
}

// How long each frame function took, for the page's performance check.
class FrameClock {
 public:
  void Add(double ms) {
    if (samples_.size() < kFrameSamples) {
      samples_.push_back(ms);
    } else {
      samples_[next_] = ms;
    }
    next_ = (next_ + 1) % kFrameSamples;
    ++count_;
  }
  nlohmann::json Stats() const {
    std::vector<double> sorted = samples_;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&sorted](double q) {
      return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * sorted.size()))];
    };
    double sum = 0.0;
    for (double v : sorted) sum += v;
    return {{"frames", count_},
            {"samples", sorted.size()},
            {"meanMs", sorted.empty() ? 0.0 : sum / static_cast<double>(sorted.size())},
            {"p50Ms", at(0.5)},
            {"p95Ms", at(0.95)},
            {"maxMs", sorted.empty() ? 0.0 : sorted.back()}};
  }
  void Reset() {
    samples_.clear();
    next_ = 0;
  }

 private:
  std::vector<double> samples_;
  size_t next_ = 0;
  int64_t count_ = 0;
};

class WebGame {
 public:
  explicit WebGame(const LaunchOptions& options) : app_(options, content::BuildMainScene), runner_(app_, out_) {
    runner_.AddCommand("screenshot", [](const ScenarioRunner::Args&) {
      throw ScriptError{2, "screenshot is not available in the browser (the page's own screenshot reads the canvas)"};
    });
  }

  bool Start() {
    frontEnd_ = OpenFrontEnd(app_.scene(), false);
    if (!frontEnd_) return false;
    // Every run is recorded, as on desktop; the screen is the canvas's by now.
    try {
      recorder_ = std::make_unique<ReplayRecorder>(app_, NewReplayPath(kReplayBudgetBytes), "play", true);
    } catch (const std::exception& e) {
      log::Warn("this run is not recorded: {}", e.what());
    }
    app_.SetFrameHook([this] {
      // Frames a test-hook line runs are never shown (the page shows nothing until the line
      // returns), so they are not drawn either.
      if (!drawing_) return;
      const double start = emscripten_get_now();
      frontEnd_->Draw();
      drawMs_ += emscripten_get_now() - start;
    });
    sdk::ProblemReporter::Install([] {
      const std::string bytes =
          MakeProblemReport({"web", engine::Screen::width, engine::Screen::height, emscripten_get_device_pixel_ratio(),
                             PageText(bm_page_user_agent())});
      const std::string name = "brindlemoor-report-" + std::to_string(std::time(nullptr)) + ".bmreport";
      bm_page_download(bytes.data(), bytes.size(), name.c_str());
      log::Info("problem report downloaded as {}", name);
      return "REPORT DOWNLOADED: " + name;
    });
    app_.Start();
    TellOfLastCrash(app_.options().dataDir);
    lastFrame_ = emscripten_get_now();
    bm_page_ready();
    return true;
  }

  // Another tab took the data folder (false), or this one took it back (true): the folder in
  // memory is then what storage holds, and the game starts on it as a new process would.
  void Holding(bool holding) {
    if (holding) {
      app_.Restart();
      lastFrame_ = emscripten_get_now();
    }
    SetStopped(kOtherTab, !holding);
  }

  void Frame() {
    if (stopped_ != 0) return;
    const double start = emscripten_get_now();
    // The real clock, capped so a stall (a page in the background) does not fast-forward the game.
    const float dt = static_cast<float>(std::clamp((start - lastFrame_) / 1000.0, 0.0, 0.1));
    lastFrame_ = start;
    drawMs_ = 0.0;
    try {
      frontEnd_->BeginFrame();
      // Paused (the page away, the picture lost, the notice not yet answered): the game's clock
      // stands; what it shows stays in view under the notice.
      if (!frontEnd_->GameRuns()) {
        frontEnd_->Draw();
        return;
      }
      app_.Frame(dt);
    } catch (const std::exception& e) {
      log::Error("frame: {}", e.what());
    }
    const double total = emscripten_get_now() - start;
    frameClock_.Add(total);
    gameClock_.Add(total - drawMs_);
  }

  nlohmann::json Command(const std::string& line) {
    // Lines run frames, and frames write: only a look while another tab holds the folder.
    if ((stopped_ & kOtherTab) != 0 && line != "dump") {
      return {{"ok", false}, {"message", "another tab holds the data folder"}};
    }
    out_.str({});
    drawing_ = false;
    const ScriptError result = runner_.RunLine(line);
    drawing_ = true;
    // Frames a line ran are not frames of the page's own clock.
    lastFrame_ = emscripten_get_now();
    if (result.exitCode != 0) return {{"ok", false}, {"message", result.message}};
    std::string printed = out_.str();
    while (!printed.empty() && printed.back() == '\n') printed.pop_back();
    return {{"ok", true}, {"message", printed}};
  }

  // The runner's own dump line, so the log lines it hands over are cleared as there.
  nlohmann::json Dump() {
    const nlohmann::json answer = Command("dump");
    if (!answer["ok"].get<bool>()) return nullptr;
    return nlohmann::json::parse(answer["message"].get<std::string>(), nullptr, false);
  }
  // The whole frame function, and the game's own part of it (everything but drawing).
  nlohmann::json FrameStats(bool reset) {
    nlohmann::json stats = {
        {"frame", frameClock_.Stats()},
        {"game", gameClock_.Stats()},
        {"scene", {{"scale", frontEnd_->sceneScale()}, {"multisample", frontEnd_->sceneMultisampled()}}}};
    if (reset) {
      frameClock_.Reset();
      gameClock_.Reset();
    }
    return stats;
  }
  nlohmann::json Locate(const std::string& name) {
    const std::optional<glm::vec4> box = frontEnd_->ClientBox(name);
    if (!box) return nullptr;
    return {{"x", box->x}, {"y", box->y}, {"width", box->z}, {"height", box->w}};
  }

 private:
  // Why the game does not run now; none: it runs.
  enum StopReason : unsigned { kOtherTab = 1 };
  void SetStopped(StopReason reason, bool on) {
    const unsigned before = stopped_;
    stopped_ = on ? (stopped_ | reason) : (stopped_ & ~static_cast<unsigned>(reason));
    if ((before != 0) != (stopped_ != 0)) web::WebAudioDevice::Suspend(web::WebAudioDevice::kAnotherTab, stopped_ != 0);
    if (stopped_ == 0) lastFrame_ = emscripten_get_now();
  }

  GameApp app_;
  std::ostringstream out_;
  ScenarioRunner runner_;
  std::unique_ptr<web::WebFrontEnd> frontEnd_;
  std::unique_ptr<ReplayRecorder> recorder_;  // after the app: finished before it goes
  double lastFrame_ = 0.0;
  double drawMs_ = 0.0;
  bool drawing_ = true;
  unsigned stopped_ = 0;
  FrameClock frameClock_;
  FrameClock gameClock_;
};

// A replay watched in the page: played at its recorded speed (or as fast as it goes), drawn
// once an animation frame, and its verdict given to the page when it ends.
class WatchGame {
 public:
  // Nothing, with the verdict given, when the replay cannot be played.
  static std::unique_ptr<WatchGame> Open(const std::string& path, bool fast) {
    std::ostringstream notes;
    std::optional<replay::Replay> replay = LoadReplay(path, notes);
    if (!replay) {
      Done(false, notes.str());
      return nullptr;
    }
    std::unique_ptr<WatchGame> watch(new WatchGame(std::move(*replay), fast, notes.str() + "replay " + path + ": "));
    try {
      watch->stage_ = std::make_unique<ReplayStage>(watch->replay_, true, content::BuildMainScene);
    } catch (const std::exception& e) {
      Done(false, "replay " + path + ": " + std::string(e.what()));
      return nullptr;
    }
    watch->frontEnd_ = OpenFrontEnd(watch->stage_->app().scene(), true);
    if (!watch->frontEnd_) return nullptr;
    return watch;
  }

  void Frame() {
    if (finished_) return;
    const double now = emscripten_get_now();
    if (start_ < 0.0) start_ = now;
    ReplayPlayer& player = stage_->player();
    ReplayPlayer::Status status = ReplayPlayer::Status::Playing;
    // Real speed: the frames whose time has come; fast: as many as fit in most of a frame.
    while (status == ReplayPlayer::Status::Playing) {
      const double elapsed = emscripten_get_now() - now;
      if (fast_ ? elapsed > kFastBudgetMs : start_ + 1000.0 * player.clock() > now) break;
      status = player.Step();
    }
    frontEnd_->BeginFrame();
    frontEnd_->Draw();
    if (status == ReplayPlayer::Status::Playing) return;
    finished_ = true;
    Done(status == ReplayPlayer::Status::Matched, notes_ + player.message());
  }

 private:
  static constexpr double kFastBudgetMs = 12.0;

  WatchGame(replay::Replay replay, bool fast, std::string notes)
      : replay_(std::move(replay)), fast_(fast), notes_(std::move(notes)) {}

  static void Done(bool ok, std::string message) {
    while (!message.empty() && message.back() == '\n') message.pop_back();
    (ok ? log::Info("{}", message) : log::Warn("{}", message));
    bm_page_replay_done(ok ? 1 : 0, message.c_str());
  }

  replay::Replay replay_;  // before the stage, whose player reads it
  bool fast_;
  std::string notes_;  // what reading it said (another version made it), then the replay's name
  std::unique_ptr<ReplayStage> stage_;
  std::unique_ptr<web::WebFrontEnd> frontEnd_;
  double start_ = -1.0;
  bool finished_ = false;
};

WebGame* g_game = nullptr;
std::unique_ptr<WatchGame> g_watch;
std::string g_answer;

void RunFrame() {
  if (g_watch) {
    g_watch->Frame();
  } else if (g_game) {
    g_game->Frame();
  }
}

// The page's game makes way for the replay: what it kept is already stored, and nothing the
// replay plays is written back to the page's storage.
void Watch(const std::string& path, bool fast) {
  delete g_game;  // its recording ends and goes to storage like any write
  g_game = nullptr;
  storage::SetWriteObserver(nullptr);
  sdk::ProblemReporter::Install(nullptr);
  g_watch.reset();
  g_watch = WatchGame::Open(path, fast);
  if (g_watch) bm_page_ready();
}

const char* Answer(const nlohmann::json& value) {
  g_answer = value.dump();
  return g_answer.c_str();
}

}  // namespace
}  // namespace bm::app

extern "C" {

// window.brindlemoor.command(line): {ok, message}.
EMSCRIPTEN_KEEPALIVE const char* bm_command(const char* line) {
  using namespace bm::app;
  if (!g_game) return Answer({{"ok", false}, {"message", "the game is not running"}});
  return Answer(g_game->Command(line ? line : ""));
}

// window.brindlemoor.dump(): the runner's dump, as JSON text.
EMSCRIPTEN_KEEPALIVE const char* bm_dump() {
  using namespace bm::app;
  if (!g_game) return Answer(nullptr);
  return Answer(g_game->Dump());
}

// The frame function's timings over the last frames; a true argument starts a new window.
EMSCRIPTEN_KEEPALIVE const char* bm_frame_stats(int reset) {
  using namespace bm::app;
  if (!g_game) return Answer(nullptr);
  return Answer(g_game->FrameStats(reset != 0));
}

// Where a shown button lies on the page, for the browser test's real taps and clicks.
EMSCRIPTEN_KEEPALIVE const char* bm_locate(const char* name) {
  using namespace bm::app;
  if (!g_game) return Answer(nullptr);
  return Answer(g_game->Locate(name ? name : ""));
}

// Watches the replay the page wrote at PATH (a file dropped on it or chosen); its verdict comes
// back through the page's bmReplayDone.
EMSCRIPTEN_KEEPALIVE void bm_watch(const char* path, int fast) { bm::app::Watch(path ? path : "", fast != 0); }

}  // extern "C"

int main() {
  using namespace bm;
  // The page's console is the player's: warnings and errors only, unless the page was opened
  // with ?log=debug. log.txt and the test hook's dump keep every line.
  log::SetConsoleLevel(app::bm_page_wants_full_log() ? log::Level::kDebug : log::Level::kWarn);
  try {
    const std::string watch = app::PageText(app::bm_page_watch_path());
    if (!watch.empty()) {
      app::Watch(watch, app::bm_page_watch_fast() != 0);
      emscripten_set_main_loop(&app::RunFrame, 0, 0);
      return 0;
    }
    app::LaunchOptions options;
    options.dataDir = app::kDataDir;
    options.headless = false;
    // The feeds shipped in the module's data, as on desktop: a run's feed answers then come on
    // the frame they always do, and its replay plays the same in both builds.
    std::error_code ec;
    if (std::filesystem::is_regular_file(app::kSiteSettings, ec)) options.settingsFile = app::kSiteSettings;
    web::BrowserOnline::Install();
    // A folder that could not be loaded is never written back: it would replace the stored one.
    const bool stored = web::BrowserStorage::Loaded();
    if (stored) web::BrowserStorage::Install();
    app::g_game = new app::WebGame(options);
    // A replay watched instead (a file dropped on the game) has no game to stop or start.
    web::BrowserStorage::OnHoldingChanged([](bool holding) {
      if (app::g_game) app::g_game->Holding(holding);
    });
    if (!stored) {
      log::Error("storage: the browser keeps no data for this page ({}); the game plays, but progress cannot be kept",
                 web::BrowserStorage::LoadError());
    }
    if (!app::g_game->Start()) return 1;
  } catch (const std::exception& e) {
    log::Error("{}", e.what());
    app::bm_page_fail("the game", e.what());
    return 2;
  }
  // The game lives as long as the page: main returns into the page's animation frames.
  emscripten_set_main_loop(&app::RunFrame, 0, 0);
  return 0;
}
