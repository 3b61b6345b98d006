// The game in the browser. The page has loaded the data folder from IndexedDB before main runs;
// from then on one frame function runs on each of the page's animation frames. The page's test
// hook (window.brindlemoor) runs scenario-runner lines and reads the runner's dump through the
// functions exported at the end.
#include <emscripten.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game_app.hpp"
#include "app/scenario_runner.hpp"
#include "content/main_scene.hpp"
#include "content/palette.hpp"
#include "platform/engine/log.hpp"
#include "platform/web/browser_online.hpp"
#include "platform/web/browser_storage.hpp"
#include "platform/web/web_front_end.hpp"

namespace bm::app {
namespace {

constexpr const char* kDataDir = "/data";
constexpr const char* kSiteSettings = "/site/settings.toml";
constexpr size_t kFrameSamples = 600;

// The JavaScript below is not C++: the formatter leaves it as written.
// clang-format off
EM_JS(char*, bm_page_feeds_home, (), {
  const text = String(new URL("feeds", document.baseURI).href);
  const size = lengthBytesUTF8(text) + 1;
  const copy = _malloc(size);
  stringToUTF8(text, copy, size);
  return copy;
});

EM_JS(void, bm_page_ready, (), {
  if (Module.bmReady) Module.bmReady();
});

EM_JS(void, bm_page_fail, (const char* what, const char* why), {
  if (Module.bmFail) Module.bmFail(UTF8ToString(what), UTF8ToString(why));
});
// clang-format on

std::string PageFeedsHome() {
  char* text = bm_page_feeds_home();
  std::string home = text ? text : "";
  std::free(text);
  return home;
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
    std::string error;
    frontEnd_ = web::WebFrontEnd::Open(app_.scene(), "#canvas", &error);
    if (!frontEnd_) {
      log::Error("cannot draw the game: {}", error);
      bm_page_fail("WebGL2", error.c_str());
      return false;
    }
    namespace pal = content::palette;
    render::RenderStyle& style = frontEnd_->style();
    style.skyTop = glm::vec3(pal::kSkyTop);
    style.skyHorizon = glm::vec3(pal::kFog);
    style.ground = glm::vec3(pal::kGrass);
    app_.SetFrameHook([this] {
      // Frames a test-hook line runs are never shown (the page shows nothing until the line
      // returns), so they are not drawn either.
      if (!drawing_) return;
      const double start = emscripten_get_now();
      frontEnd_->Draw();
      drawMs_ += emscripten_get_now() - start;
    });
    app_.Start();
    lastFrame_ = emscripten_get_now();
    bm_page_ready();
    return true;
  }

  void Frame() {
    const double start = emscripten_get_now();
    // The real clock, capped so a stall (a page in the background) does not fast-forward the game.
    const float dt = static_cast<float>(std::clamp((start - lastFrame_) / 1000.0, 0.0, 0.1));
    lastFrame_ = start;
    drawMs_ = 0.0;
    try {
      frontEnd_->BeginFrame();
      app_.Frame(dt);
    } catch (const std::exception& e) {
      log::Error("frame: {}", e.what());
    }
    const double total = emscripten_get_now() - start;
    frameClock_.Add(total);
    gameClock_.Add(total - drawMs_);
  }

  nlohmann::json Command(const std::string& line) {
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
    nlohmann::json stats = {{"frame", frameClock_.Stats()}, {"game", gameClock_.Stats()}};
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
  GameApp app_;
  std::ostringstream out_;
  ScenarioRunner runner_;
  std::unique_ptr<web::WebFrontEnd> frontEnd_;
  double lastFrame_ = 0.0;
  double drawMs_ = 0.0;
  bool drawing_ = true;
  FrameClock frameClock_;
  FrameClock gameClock_;
};

WebGame* g_game = nullptr;
std::string g_answer;

void RunFrame() { g_game->Frame(); }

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

}  // extern "C"

int main() {
  using namespace bm;
  try {
    app::LaunchOptions options;
    options.dataDir = app::kDataDir;
    options.headless = false;
    options.feedsHome = app::PageFeedsHome();
    std::error_code ec;
    if (std::filesystem::is_regular_file(app::kSiteSettings, ec)) options.settingsFile = app::kSiteSettings;
    web::BrowserOnline::Install();
    // A folder that could not be loaded is never written back: it would replace the stored one.
    const bool stored = web::BrowserStorage::Loaded();
    if (stored) web::BrowserStorage::Install();
    app::g_game = new app::WebGame(options);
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
