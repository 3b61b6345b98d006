#pragma once
// The banner at the bottom centre of the screen. Once shown it stays for the rest of the process.
#include <string>

#include "platform/engine/component.hpp"
#include "platform/sdk/ad_mediation.hpp"

namespace bm {

class ADS : public engine::Component {
  BM_COMPONENT(ADS)
 public:
  // A setting, fixed when the component is constructed.
  std::string bannerAdUnitId;

  ADS();

  // Creates, configures and shows the banner; called once the SDK has started.
  void InitializeBanner();
  // Creates the banner at the bottom centre and registers the six banner handlers.
  void InitializeBannerAds();

  // The banner's notifications; banner failures have no retry of the game's own. The handlers
  // keep no reference to a component, so they are safe in any later scene.
  static void OnBannerAdLoadedEvent(const std::string& adUnit, const sdk::AdInfo& info);
  static void OnBannerAdLoadFailedEvent(const std::string& adUnit, const sdk::AdError& error);
  static void OnBannerAdClickedEvent(const std::string& adUnit, const sdk::AdInfo& info);
  static void OnBannerAdRevenuePaidEvent(const std::string& adUnit, const sdk::AdInfo& info);
  static void OnBannerAdExpandedEvent(const std::string& adUnit, const sdk::AdInfo& info);
  static void OnBannerAdCollapsedEvent(const std::string& adUnit, const sdk::AdInfo& info);
};

}  // namespace bm
