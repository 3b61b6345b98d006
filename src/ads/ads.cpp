/*
 * Puts one banner at the bottom centre through the mediation SDK and hooks up its notifications.
 * InitializeBanner is the full path: it registers two SDK-start handlers around a call to
 * InitializeBannerAds, which creates the banner and adds its six handlers, and then shows it. The
 * handler objects sit in process-wide storage, so a component in a later scene registers the same
 * objects again. The six notification methods do nothing.
 */
#include "ads/ads.hpp"

#include "platform/engine/process_value.hpp"
#include "platform/sdk/ad_config.hpp"

namespace bm {
namespace {

constexpr sdk::Color kOpaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};
constexpr sdk::Color kTransparent{0.0f, 0.0f, 0.0f, 0.0f};

// The handler objects, one each per process: registering them again changes nothing.
struct BannerHandlers {
  sdk::AdInfoEvent::HandlerPtr loaded = sdk::MakeHandler<sdk::AdInfoEvent>(&ADS::OnBannerAdLoadedEvent);
  sdk::AdErrorEvent::HandlerPtr loadFailed = sdk::MakeHandler<sdk::AdErrorEvent>(&ADS::OnBannerAdLoadFailedEvent);
  sdk::AdInfoEvent::HandlerPtr clicked = sdk::MakeHandler<sdk::AdInfoEvent>(&ADS::OnBannerAdClickedEvent);
  sdk::AdInfoEvent::HandlerPtr revenuePaid = sdk::MakeHandler<sdk::AdInfoEvent>(&ADS::OnBannerAdRevenuePaidEvent);
  sdk::AdInfoEvent::HandlerPtr expanded = sdk::MakeHandler<sdk::AdInfoEvent>(&ADS::OnBannerAdExpandedEvent);
  sdk::AdInfoEvent::HandlerPtr collapsed = sdk::MakeHandler<sdk::AdInfoEvent>(&ADS::OnBannerAdCollapsedEvent);
  // These two start out null because they carry the ad unit, which is known only once
  // InitializeBanner runs. The first call fills them, and they keep that call's unit from then on.
  sdk::SdkInitializedEvent::HandlerPtr lateA;
  sdk::SdkInitializedEvent::HandlerPtr lateB;
};

engine::ProcessValue<std::shared_ptr<BannerHandlers>> bannerHandlers{nullptr};

BannerHandlers& Handlers() {
  // Built on first use and then kept, so each later call hands out the same handler pointers.
  if (!bannerHandlers.get()) bannerHandlers = std::make_shared<BannerHandlers>();
  return *bannerHandlers.get();
}

}  // namespace

// Both operations capture this, so they can run only while the component exists.
ADS::ADS() : bannerAdUnitId(sdk::AdConfig::BannerUnit()) {
  RegisterOperation("InitializeBanner", [this](const engine::OperationArgs&) { InitializeBanner(); });
  RegisterOperation("InitializeBannerAds", [this](const engine::OperationArgs&) { InitializeBannerAds(); });
}

void ADS::InitializeBanner() {
  sdk::AdMediation& sdk = sdk::Mediation();
  BannerHandlers& h = Handlers();
  // A and B hold the unit, not this component: they run, if ever, when the SDK reports a start
  // again, which may be long after this scene is gone.
  if (!h.lateA) {
    h.lateA = sdk::MakeHandler<sdk::SdkInitializedEvent>([unit = bannerAdUnitId](const sdk::SdkConfiguration&) {
      sdk::AdMediation& m = sdk::Mediation();
      m.CreateBanner(unit, sdk::BannerPosition::BottomCenter);
      m.SetBannerBackgroundColor(unit, kOpaqueBlack);
      m.ShowBanner(unit);
    });
  }
  sdk.Callbacks().sdkInitialized.Add(h.lateA);
  InitializeBannerAds();
  // B changes the same background as A, from opaque black to transparent, so the colour that stays
  // depends on which of the two runs last.
  if (!h.lateB) {
    h.lateB = sdk::MakeHandler<sdk::SdkInitializedEvent>([unit = bannerAdUnitId](const sdk::SdkConfiguration&) {
      sdk::AdMediation& m = sdk::Mediation();
      m.SetBannerExtraParameter(unit, "adaptive_banner", "true");
      m.SetBannerBackgroundColor(unit, kTransparent);
    });
  }
  sdk.Callbacks().sdkInitialized.Add(h.lateB);
  // This shows the banner when the SDK has already started and neither late handler runs. It has
  // to follow InitializeBannerAds, which creates the banner.
  sdk.ShowBanner(bannerAdUnitId);
}

void ADS::InitializeBannerAds() {
  sdk::AdMediation& sdk = sdk::Mediation();
  sdk.CreateBanner(bannerAdUnitId, sdk::BannerPosition::BottomCenter);
  BannerHandlers& h = Handlers();
  sdk::AdCallbacks& cb = sdk.Callbacks();
  cb.bannerLoaded.Add(h.loaded);
  cb.bannerLoadFailed.Add(h.loadFailed);
  cb.bannerClicked.Add(h.clicked);
  cb.bannerRevenuePaid.Add(h.revenuePaid);
  cb.bannerExpanded.Add(h.expanded);
  cb.bannerCollapsed.Add(h.collapsed);
}

void ADS::OnBannerAdLoadedEvent(const std::string&, const sdk::AdInfo&) {}
void ADS::OnBannerAdLoadFailedEvent(const std::string&, const sdk::AdError&) {}
void ADS::OnBannerAdClickedEvent(const std::string&, const sdk::AdInfo&) {}
void ADS::OnBannerAdRevenuePaidEvent(const std::string&, const sdk::AdInfo&) {}
void ADS::OnBannerAdExpandedEvent(const std::string&, const sdk::AdInfo&) {}
void ADS::OnBannerAdCollapsedEvent(const std::string&, const sdk::AdInfo&) {}

}  // namespace bm
