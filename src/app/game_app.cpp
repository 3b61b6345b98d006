#include "app/game_app.hpp"

#include <strings.h>

#include <csignal>

#include <filesystem>
#include <random>

#include "platform/engine/heap.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/engine/random.hpp"
#include "platform/net/reachability.hpp"
#include "platform/storage/log_file.hpp"
#ifndef __EMSCRIPTEN__
#include "platform/net/curl_library.hpp"
#endif
#include "platform/sdk/ad_config.hpp"
#include "platform/storage/data_folder.hpp"
#include "platform/storage/prefs.hpp"
#include "services/service_settings.hpp"

namespace bm::app {
namespace {

std::vector<std::function<void()>>& RestartHooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}

net::Reachability::Mode ToNetMode(settings::Reachability r) {
  switch (r) {
    case settings::Reachability::Online: return net::Reachability::Mode::Online;
    case settings::Reachability::Offline: return net::Reachability::Mode::Offline;
    case settings::Reachability::Auto: break;
  }
  return net::Reachability::Mode::Auto;
}

}  // namespace

std::string GameApp::BundledFeedsDir() {
#ifdef __EMSCRIPTEN__
  // The module's data carries them (the page's own feeds/ are what it fetches in play).
  return "/feeds";
#else
  namespace fs = std::filesystem;
  // <prefix>/bin/brindlemoor reads <prefix>/share/brindlemoor/feeds, installed or in a build
  // folder (the build stages them there). Never a path compiled in, so an installed game does not
  // depend on the tree it was built from, and never a search, so it is never a stale copy.
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "feeds";
  return (exe.parent_path().parent_path() / "share" / "brindlemoor" / "feeds").string();
#endif
}

void GameApp::WarnOnceIfFeedsMissing() {
  static bool warned = false;  // once a real process: a restart finds the same folder
  if (!warned) warned = WarnIfFeedsMissing(BundledFeedsDir());
}

bool GameApp::WarnIfFeedsMissing(const std::string& dir) {
  if (BundledFeedsPresent(dir)) return false;
  log::Warn(
      "the game's feeds are missing: {} holds no Brindlemoor folder (the game reads them from "
      "share/brindlemoor/feeds beside its bin folder); playing without them, the screen-capture guard on",
      dir);
  return true;
}

bool GameApp::BundledFeedsPresent(const std::string& dir) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(dir) / "Brindlemoor", ec);
}

void GameApp::ResetProcess() {
  engine::ProcessValues::ResetAll();
  storage::Prefs::ResetForNewProcess();
  for (auto& hook : RestartHooks()) hook();
}

void GameApp::AddRestartHook(std::function<void()> hook) { RestartHooks().push_back(std::move(hook)); }

GameApp::GameApp(const LaunchOptions& options, Builder builder) : options_(options) {
  // A file-size limit makes a write fail with EFBIG, which the game reports, instead of
  // ending the process.
  ::signal(SIGXFSZ, SIG_IGN);
  engine::KeepFreedHeapForReuse();
  storage::DataFolder::Use(options.dataDir);
  // One writer per folder: a second copy stops here, before it opens the log.
  storage::DataFolder::Lock();
  storage::OpenLogFile(storage::DataFolder::Path());
  storage::DataFolder::WarnIfOthersCanWrite();
  if (options.feedsHome.empty()) WarnOnceIfFeedsMissing();
  settings_ =
      settings::LoadSettings(options.settingsFile, options.feedsHome.empty() ? BundledFeedsDir() : options.feedsHome);
  net::Reachability::SetMode(ToNetMode(settings_.network.reachability));
#ifndef __EMSCRIPTEN__
  // libcurl is only for feeds over the network (file:// ones are read without it), and when it
  // loads was chosen by timing the windowed start to its first frame: a load before that frame
  // (at once, or with the feed request during the scene's set-up) competes with the window's
  // own start (X11 libraries, the GL driver, llvmpipe's threads) and slowed it (figures in
  // bench/README.md); after the first frame is on screen it costs the start nothing. Runs on the fixed clock (headless,
  // scripts, replays) need a request's answer on the frame it would always have come: they load
  // at once, beside their set-up, and a request that comes first waits for it.
  FeedsOnTheClock(options.headless);
#endif
  sdk::AdConfig::Use(settings_.ads);
  services::ServiceSettings::Use(settings_);
  if (options.seed) {
    engine::Random::Shared().Seed(*options.seed);
  } else if (!options.headless) {
    engine::Random::Shared().Seed(std::random_device{}());
  }
  scene_.SetBuilder(std::move(builder));
  if (!options.audioOut.empty()) {
    // In place before the scene's sources are made; the front end then leaves the speakers off.
    auto recorder = std::make_unique<audio::WavRecorder>(options.audioOut);
    recorder_ = recorder.get();
    audio::UseDevice(std::move(recorder));
  }
}

GameApp::~GameApp() {
  scene_.Clear();
  if (recorder_) audio::UseDevice(nullptr);  // completes the file
}

void GameApp::Start() {
  if (observer_) observer_->BeforeStart();
  scene_.Load();
}

void GameApp::Frame(float dt) {
  if (observer_) observer_->BeforeFrame(dt);
  scene_.RunFrame(dt);
  if (observer_) observer_->AfterFrame();
  if (recorder_) recorder_->AdvanceTo(scene_.time().time);
  if (frameHook_) frameHook_();
#ifndef __EMSCRIPTEN__
  if (curlHeldBack_) {
    // The hook has shown the first frame.
    curlHeldBack_ = false;
    ReleaseCurl();
  }
#endif
}

bool GameApp::NetworkFeeds() const {
  const std::string& host = settings_.feeds.host;
  return strncasecmp(host.c_str(), "http://", 7) == 0 || strncasecmp(host.c_str(), "https://", 8) == 0;
}

void GameApp::FeedsOnTheClock(bool onTheClock) {
  curlHeldBack_ = !onTheClock;
#ifndef __EMSCRIPTEN__
  net::CurlLibrary::SetSendWaitsForLibrary(onTheClock);
  if (onTheClock) {
    ReleaseCurl();
  } else {
    net::CurlLibrary::Shared()->HoldBack(true);
  }
#endif
}

#ifndef __EMSCRIPTEN__
void GameApp::ReleaseCurl() const {
  // Loaded now for feeds over the network; otherwise left for a request that needs it.
  if (NetworkFeeds()) {
    net::CurlLibrary::Shared()->StartLoading();
  } else {
    net::CurlLibrary::Shared()->HoldBack(false);
  }
}
#endif

void GameApp::Restart() {
  if (observer_) observer_->BeforeRestart();
  // The process ends: its objects, its statics and its unflushed preferences go.
  scene_.Clear();
  ResetProcess();
  scene_.ResetClock();
  scene_.Load();
}

}  // namespace bm::app
