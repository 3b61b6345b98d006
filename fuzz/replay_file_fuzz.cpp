// Any bytes as a replay file: the reader never crashes or reads past the end, a header it takes
// becomes a settings file that reads back to the same device answers (nothing in it can add a
// key), and a replay it takes plays against a small scene without crashing. Replays of more
// than a few hundred frames are only read: their time is what they ask for.
#include <spdlog/logger.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/game_app.hpp"
#include "app/replay_player.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/settings/settings.hpp"
#include "platform/ui/widgets.hpp"

namespace {

namespace fs = std::filesystem;

void BuildScene(bm::engine::Scene& s) {
  auto& gm = s.CreateObject("gm");
  gm.SetTag("GM");
  s.CreateObject("button").AddComponent<bm::ui::Button>();
}

struct World {
  fs::path root;
  std::unique_ptr<bm::app::GameApp> app;

  World() {
    const char* shm = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    root = fs::path(shm) / ("bm-replay-fuzz-" + std::to_string(::getpid()));
    bm::app::LaunchOptions options;
    options.dataDir = root.string();
    app = std::make_unique<bm::app::GameApp>(options, BuildScene);
    bm::log::Logger().set_level(spdlog::level::off);
    app->Start();
    TheRoot() = root;
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(TheRoot(), ec);
    });
  }
  static fs::path& TheRoot() {
    static fs::path path;
    return path;
  }
};

void CheckSettings(const bm::replay::Header& h) {
  bm::settings::Settings s;
  try {
    s = bm::settings::ParseSettings(bm::app::ReplaySettingsText(h), "replay.toml", "/nonexistent");
  } catch (const bm::settings::SettingsError&) {
    return;  // refused as a whole: playback stops with exit 2
  }
  if (s.ads.banner_unit != h.bannerUnit || s.ads.revive_unit != h.reviveUnit || s.ads.triple_unit != h.tripleUnit ||
      !s.ads.sdk_key.empty() || !s.attribution.api_key.empty() || !s.consent.publisher_code.empty()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  bm::replay::Replay r;
  try {
    r = bm::replay::ParseReplay(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const bm::replay::ReplayError&) {
    return 0;
  }
  CheckSettings(r.header);
  size_t frames = 0;
  for (const auto& rec : r.records)
    frames += rec.tag == bm::replay::Tag::Frame || rec.tag == bm::replay::Tag::FrameSame;
  if (frames > 300) return 0;
  // A fresh process of the small scene; the replay's own start would build it a second time.
  world.app->Restart();
  std::erase_if(r.records, [](const bm::replay::Record& rec) { return rec.tag == bm::replay::Tag::Start; });
  bm::app::ReplayPlayer player(*world.app, r);
  (void)player.Run();
  return 0;
}
