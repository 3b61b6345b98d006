// SDK and feed answers that arrive after the scene that asked for them was reloaded: they reach
// the components of the scene loaded since, never a destroyed one (the asan preset would catch
// that), and every service still ends in the state one undisturbed start gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/rewarded.hpp"
#include "app/game_app.hpp"
#include "content/main_scene.hpp"
#include "net/local_server.hpp"
#include "platform/android/activity.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/sdk/ad_network.hpp"
#include "platform/sdk/consent_tool.hpp"
#include "platform/storage/prefs.hpp"
#include "save/save_system.hpp"
#include "services/cmp_manager.hpp"
#include "services/feed_documents.hpp"
#include "services/new_json_reader.hpp"
#include "services/prevent_screen_capture.hpp"

namespace bm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kEvents = R"({"Events":[{"name":0,"Values":[60,120]},{"name":1,"Values":[3]}]})";
constexpr const char* kCapture = R"({"CaptureDisabler":[{"name":"guard","Value":80}]})";

// Every process-wide value and device state back at the start.
void FreshDevice() {
  engine::ProcessValues::ResetAll();
  storage::Prefs::ResetForNewProcess();
  sdk::LocalAdNetwork::Instance().ResetDevice();
  sdk::ConsentTool::Instance().ResetDevice();
}

// The game on a fresh data folder, online, with both feeds served after a delay long enough
// for the reloads below to happen while the requests are in flight, even on a loaded machine
// where the first frames of a sanitizer build are slow.
class Game {
 public:
  Game() {
    std::string tmpl = (fs::temp_directory_path() / "bm-late-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
    for (const auto& [path, body] :
         {std::pair{services::kCaptureGuardFeedPath, kCapture}, std::pair{services::kCustomEventsFeedPath, kEvents}}) {
      server_.Routes().Get(std::string(path), [this, body = body](const httplib::Request&, httplib::Response& res) {
        ++requests_;
        std::this_thread::sleep_for(750ms);
        res.set_content(body, "application/json");
      });
    }
    server_.Start();
    std::ofstream(dir_ / "settings.toml") << "[feeds]\nhost = \"" << server_.Url("") << "\"\ntimeout_s = 10\n"
                                          << "[network]\nreachability = \"online\"\n"
                                          << "[ads]\nload_latency_s = 0.1\nvideo_seconds = 0.5\n"
                                          << "[consent]\nanswer = \"accept\"\n";
    FreshDevice();
    app::LaunchOptions options;
    options.dataDir = (dir_ / "data").string();
    options.settingsFile = (dir_ / "settings.toml").string();
    options.seed = 5;
    app_ = std::make_unique<app::GameApp>(options, content::BuildMainScene);
    log::ClearCaptured();
  }
  ~Game() {
    app_.reset();
    android::Activity::Current().WaitIdle();
    FreshDevice();
    log::SetFileSink(nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  engine::Scene& scene() { return app_->scene(); }
  void Start() { app_->Start(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void Frame() {
    app_->Frame();
    for (auto& line : log::TakeCaptured()) log_.push_back(std::move(line));
  }
  // Frames with a little real time each, until done holds; false after the guard time.
  template <class F>
  bool Until(F done) {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  int Count(const std::string& part) const {
    return static_cast<int>(std::count_if(log_.begin(), log_.end(),
                                          [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
  const std::vector<std::string>& log() const { return log_; }
  int requests() const { return requests_; }

  template <class T>
  T* Find(const std::string& object) {
    engine::GameObject* o = scene().FindByName(object, true);
    return o ? o->GetComponent<T>() : nullptr;
  }

 private:
  fs::path dir_;
  net::test::LocalServer server_;
  std::atomic<int> requests_{0};
  std::unique_ptr<app::GameApp> app_;
  std::vector<std::string> log_;
};

// Everything a start asks for has come back.
bool Settled(Game& g) {
  auto& ads = sdk::LocalAdNetwork::Instance();
  const SaveData record = SaveSystem::LoadOrRecover();
  return record.eventData && PreventScreenCapture::unsecureValue.get() != 0 && ads.IsInitialized() &&
         ads.IsRewardedAdReady(Rewarded::reviveAdUnit) && ads.IsRewardedAdReady(Rewarded::tripleAdUnit) &&
         !storage::Prefs::Instance().GetString(CMPManager::kTCStringKey).empty() && g.Count("CMP Loaded!") > 0;
}

TEST(LateNotifications, AReloadWhileEveryAnswerIsOnItsWayLeavesOneCleanStart) {
  struct Case {
    int framesBeforeReload;
    bool betweenFrames;  // a reload between frames, or at the end of the next frame
  };
  // From before the first frame (nothing answered yet) to after the consent and ad loads were
  // posted, while the feeds are still on their way.
  const Case cases[] = {{0, true}, {0, false}, {1, true}, {2, false}, {3, true}, {5, false}, {8, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("reload after " + std::to_string(c.framesBeforeReload) + " frames" +
                 (c.betweenFrames ? " between frames" : " at a frame's end"));
    Game g;
    g.Start();
    const engine::ObjectRef oldGuard = &g.Find<PreventScreenCapture>("PreventScreenCapture")->gameObject();
    const engine::ObjectRef oldReader = &g.Find<NewJSONReader>("WebReader")->gameObject();
    g.Frames(c.framesBeforeReload);
    g.scene().RequestReload();
    if (c.betweenFrames) {
      g.scene().Flush();
    } else {
      g.Frame();
    }
    ASSERT_EQ(oldGuard.get(), nullptr);
    ASSERT_EQ(oldReader.get(), nullptr);
    ASSERT_TRUE(g.Until([&] { return Settled(g); })) << "a service never answered the reloaded scene";
    g.Frames(30);
    android::Activity::Current().WaitIdle();

    // The feeds: answered to the current scene's reader and guard only, stored once.
    const SaveData record = SaveSystem::LoadOrRecover();
    EXPECT_EQ(record.eventData, (std::vector<int32_t>{60, 120}));
    EXPECT_EQ(record.carEventData, (std::vector<int32_t>{3}));
    EXPECT_EQ(g.Count("Debug - storing Data"), 1);
    auto* guard = g.Find<PreventScreenCapture>("PreventScreenCapture");
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(PreventScreenCapture::instance, guard);
    EXPECT_EQ(PreventScreenCapture::unsecureValue.get(), 80);
    // Level 50 is below the threshold: the current guard cleared the flag, and it stayed so.
    EXPECT_FALSE(guard->flagSecureSet);
    EXPECT_FALSE(android::Activity::Current().GetWindow().IsSecure());

    // Consent and ads: one SDK start, its reports reaching the current scene's components.
    auto& ads = sdk::LocalAdNetwork::Instance();
    EXPECT_EQ(ads.startRequests(), 1);
    EXPECT_TRUE(ads.bannerShown());
    auto* gm = g.scene().FindWithTag("GM");
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->GetComponent<Rewarded>()->retryAttempt, 0);

    for (const std::string& line : g.log()) {
      EXPECT_EQ(line.find("failed"), std::string::npos) << line;
      EXPECT_EQ(line.find("Failed"), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace bm
