#pragma once
// Starts the ad-mediation SDK once per process, after the consent start-up has finished whatever
// its outcome, and hands over to the banner and the rewarded ads when the SDK reports it started.
#include "platform/engine/component.hpp"
#include "platform/engine/process_value.hpp"

namespace bm {

class AdSdkStarter : public engine::Component {
  BM_COMPONENT(AdSdkStarter)
 public:
  // Cleared when the SDK is started: at most one start per process, also across reloads.
  static inline engine::ProcessValue<bool> initializeAdSdkOnce{true};

  AdSdkStarter();

  // Starts the SDK the first time; every call registers the one start-up handler.
  void InitializeAdSdk();

  // Starting the ads as the consent start-up does it when consent has loaded or failed:
  // InitializeAdSdk on the AdSdkStarter of the game manager's object.
  static void StartAds();
};

}  // namespace bm
