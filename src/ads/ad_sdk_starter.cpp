#include "ads/ad_sdk_starter.hpp"

#include <memory>

#include "ads/ads.hpp"
#include "ads/rewarded.hpp"
#include "game/game_manager.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/sdk/ad_config.hpp"
#include "platform/sdk/ad_mediation.hpp"

namespace bm {
namespace {

constexpr const char* kUserId = "USER_ID";

template <class T>
T& OnManagerObject() {
  return engine::Require<T>(engine::SharedInstance(GameManager::Instance).gameObject());
}

// When the SDK reports that it has started: the banner, then the rewarded ads, on the objects of
// the scene current at that moment.
void OnSdkStarted(const sdk::SdkConfiguration&) {
  OnManagerObject<ADS>().InitializeBanner();
  OnManagerObject<Rewarded>().InitializeRewarded();
}

// One handler object for the process, created on first use, so registering it again after a
// reload changes nothing.
engine::ProcessValue<sdk::SdkInitializedEvent::HandlerPtr> startupHandler{nullptr};

const sdk::SdkInitializedEvent::HandlerPtr& StartupHandler() {
  if (!startupHandler.get()) startupHandler = sdk::MakeHandler<sdk::SdkInitializedEvent>(&OnSdkStarted);
  return startupHandler.get();
}

}  // namespace

AdSdkStarter::AdSdkStarter() {
  RegisterOperation("InitializeAdSdk", [this](const engine::OperationArgs&) { InitializeAdSdk(); });
}

void AdSdkStarter::InitializeAdSdk() {
  sdk::AdMediation& sdk = sdk::Mediation();
  if (initializeAdSdkOnce) {
    initializeAdSdkOnce = false;
    sdk.SetSdkKey(sdk::AdConfig::Get().sdk_key);
    sdk.SetUserId(kUserId);
    sdk.InitializeSdk();
  }
  sdk.Callbacks().sdkInitialized.Add(StartupHandler());
}

void AdSdkStarter::StartAds() {
  try {
    OnManagerObject<AdSdkStarter>().InitializeAdSdk();
  } catch (const engine::MissingReference& e) {
    log::Error("starting the ads: {}", e.what());
  }
}

}  // namespace bm
