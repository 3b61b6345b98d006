#pragma once
// The game's own scene on a fresh data folder with the test ad network, frames driven by hand.
// Ads are started the way the consent start-up does it once consent has loaded or failed.
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/ad_sdk_starter.hpp"
#include "ads/rewarded.hpp"
#include "audio/music_player_script.hpp"
#include "content/main_scene.hpp"
#include "game/game_manager.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/scene.hpp"
#include "platform/net/reachability.hpp"
#include "platform/sdk/ad_config.hpp"
#include "platform/sdk/ad_network.hpp"
#include "platform/storage/prefs.hpp"
#include "platform/ui/widgets.hpp"
#include "progression/upgrade_system.hpp"
#include "save/save_system.hpp"
#include "support/temp_data_folder.hpp"
#include "vehicle/car_controller.hpp"

namespace bm::test {

struct AdsWorldOptions {
  bool startAds = true;
  bool fill = true;
  double latency = 1.0;
  uint64_t seed = 11;
};

class AdsWorld {
 public:
  explicit AdsWorld(AdsWorldOptions options = {}) {
    engine::ProcessValues::ResetAll();
    net().ResetDevice();
    settings::AdsSettings ads;
    ads.load_latency_s = options.latency;
    ads.video_seconds = 5.0;
    sdk::AdConfig::Use(ads);
    net().SetFill(options.fill);
    net::Reachability::Override(true);
    engine::Random::Shared().Seed(options.seed);
    log::ClearCaptured();
    scene.SetBuilder(content::BuildMainScene);
    scene.Load();
    if (options.startAds) {
      AdSdkStarter::StartAds();
      Frames(1);
    }
  }
  ~AdsWorld() {
    scene.Clear();
    engine::ProcessValues::ResetAll();
    net().ResetDevice();
    net::Reachability::Override(std::nullopt);
  }
  AdsWorld(const AdsWorld&) = delete;
  AdsWorld& operator=(const AdsWorld&) = delete;

  static sdk::LocalAdNetwork& net() { return sdk::LocalAdNetwork::Instance(); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.RunFrame(1.0f / 60.0f);
  }
  void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }
  // Runs frames until `done` holds, at most `limit` seconds; false when it never did.
  template <class F>
  bool Until(F done, double limit) {
    for (int i = 0; i < static_cast<int>(limit * 60.0); ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }
  // A reload at the end of the next frame (after that frame's notifications).
  void Reload() {
    scene.RequestReload();
    Frames(1);
  }
  // A reload now, between frames: notifications already posted arrive in the new scene.
  void ReloadNow() {
    scene.RequestReload();
    scene.Flush();
  }
  void Restart() {
    scene.Clear();
    engine::ProcessValues::ResetAll();
    storage::Prefs::ResetForNewProcess();
    scene.ResetClock();
    scene.Load();
  }

  engine::GameObject& Obj(const std::string& name) {
    engine::GameObject* o = scene.FindByName(name, true);
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
  }
  bool Shown(const std::string& name) { return Obj(name).activeInHierarchy(); }
  bool Click(const std::string& name) {
    engine::GameObject& o = Obj(name);
    return o.activeInHierarchy() && o.GetComponent<ui::Button>()->Click();
  }

  engine::GameObject& Gm() { return *scene.FindWithTag("GM"); }
  GameManager& gm() { return *Gm().GetComponent<GameManager>(); }
  Rewarded& rewarded() { return *Gm().GetComponent<Rewarded>(); }
  UpgradeSystem& upgrades() { return *Gm().GetComponent<UpgradeSystem>(); }
  CarController& car() { return *Obj("Car").GetComponent<CarController>(); }
  MusicPlayerScript& sounds() { return *Obj("Sounds").GetComponent<MusicPlayerScript>(); }
  SaveData record() { return SaveSystem::LoadOrRecover(); }

  // Both ads loaded, as after the start-up and one latency.
  bool BothReady() {
    return net().IsRewardedAdReady(Rewarded::reviveAdUnit) && net().IsRewardedAdReady(Rewarded::tripleAdUnit);
  }

  engine::Scene scene;

 private:
  TempDataFolder folder_;
};

}  // namespace bm::test
