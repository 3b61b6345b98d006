// The ad SDK's start-up, the banner, and handlers that outlive the scene that registered them.
#include <gtest/gtest.h>

#include "ads/ad_sdk_starter.hpp"
#include "ads/ads.hpp"
#include "support/ads_world.hpp"

namespace bm {
namespace {

using test::AdsWorld;
using test::AdsWorldOptions;

TEST(AdStartup, TheBannerStandsAtTheBottomCentreAndBothRewardedAdsLoad) {
  AdsWorld w;
  auto& net = AdsWorld::net();
  EXPECT_TRUE(net.IsInitialized());
  EXPECT_EQ(net.userId(), "USER_ID");
  const auto* banner = net.banner(w.Gm().GetComponent<ADS>()->bannerAdUnitId);
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(banner->position, sdk::BannerPosition::BottomCenter);
  EXPECT_TRUE(banner->shown);
  // The late handlers only act on a second start report, which this SDK never sends.
  EXPECT_TRUE(banner->extraParameters.empty());
  EXPECT_TRUE(net.isLoading(Rewarded::reviveAdUnit));
  EXPECT_TRUE(net.isLoading(Rewarded::tripleAdUnit));
  w.Seconds(1.1);
  EXPECT_TRUE(w.BothReady());
}

TEST(AdStartup, LateBannerHandlersRunInOrderOnASecondStartReport) {
  AdsWorld w;
  auto& net = AdsWorld::net();
  net.Callbacks().sdkInitialized.Raise(sdk::SdkConfiguration{});
  const auto* banner = net.banner(w.Gm().GetComponent<ADS>()->bannerAdUnitId);
  ASSERT_NE(banner, nullptr);
  // A made it opaque black, then B transparent with the adaptive parameter.
  EXPECT_EQ(banner->background, (sdk::Color{0, 0, 0, 0}));
  EXPECT_EQ(banner->extraParameters.at("adaptive_banner"), "true");
  EXPECT_TRUE(banner->shown);
}

TEST(AdStartup, TheSdkStartsOncePerProcessHoweverOftenItIsAskedFor) {
  AdsWorld w;
  // Consent reports loaded and error alike; each report asks for the start.
  AdSdkStarter::StartAds();
  AdSdkStarter::StartAds();
  w.Reload();
  AdSdkStarter::StartAds();
  w.Seconds(1);
  EXPECT_EQ(AdsWorld::net().startRequests(), 1);
  EXPECT_FALSE(AdSdkStarter::initializeAdSdkOnce);

  // A new process starts it anew, and its report reaches the new scene.
  w.Restart();
  EXPECT_TRUE(AdSdkStarter::initializeAdSdkOnce);
  EXPECT_FALSE(AdsWorld::net().IsInitialized());
  AdSdkStarter::StartAds();
  w.Frames(1);
  EXPECT_EQ(AdsWorld::net().startRequests(), 1);
  EXPECT_TRUE(AdsWorld::net().bannerShown());
  EXPECT_TRUE(AdsWorld::net().isLoading(Rewarded::reviveAdUnit));
}

TEST(AdStartup, AStartReportAfterAReloadActsOnTheNewScene) {
  AdsWorld w(AdsWorldOptions{.startAds = false, .fill = false, .latency = 0.0});
  AdSdkStarter::StartAds();
  const engine::ObjectRef oldGm = &w.Gm();
  w.ReloadNow();
  ASSERT_EQ(oldGm.get(), nullptr);
  w.Frames(1);
  EXPECT_TRUE(AdsWorld::net().IsInitialized());
  EXPECT_TRUE(AdsWorld::net().bannerShown());
  w.Frames(1);
  // Both load failures reached the Rewarded that exists now.
  EXPECT_EQ(w.rewarded().retryAttempt, 2);
}

TEST(AdStartup, NotificationsAfterAReloadReachTheCurrentRewardedAndItsRetryRuns) {
  AdsWorld w(AdsWorldOptions{.fill = true, .latency = 0.0});
  w.Frames(1);
  ASSERT_TRUE(w.BothReady());
  w.Reload();
  AdsWorld::net().SetFill(false);
  // The ready ads are used up, then the next loads fail.
  AdsWorld::net().ShowRewardedAd(Rewarded::reviveAdUnit, "", "");
  AdsWorld::net().CloseEarly();
  w.Frames(1);  // closed: both units reloaded; the revive one fails
  w.Frames(1);
  EXPECT_EQ(w.rewarded().retryAttempt, 1);
  const int before = AdsWorld::net().loadRequests();
  w.Seconds(2.05);
  EXPECT_EQ(AdsWorld::net().loadRequests(), before + 2);
}

TEST(AdStartup, ARetryScheduledByADestroyedRewardedNeverRuns) {
  AdsWorld w(AdsWorldOptions{.fill = false, .latency = 0.0});
  w.Frames(1);
  ASSERT_EQ(w.rewarded().retryAttempt, 2);  // retries due after 2 and 4 seconds
  w.Reload();
  EXPECT_EQ(w.rewarded().retryAttempt, 0);
  const int before = AdsWorld::net().loadRequests();
  w.Seconds(5);
  EXPECT_EQ(AdsWorld::net().loadRequests(), before);
}

TEST(AdStartup, ARewardArrivingAfterAReloadIsGrantedOnTheCurrentScene) {
  AdsWorld w;
  w.Seconds(1.1);
  ASSERT_TRUE(w.BothReady());
  w.rewarded().TripleButtonPressed();
  ASSERT_TRUE(AdsWorld::net().showing());
  w.Reload();
  const int sounds = w.sounds().adWatchedSound->plays();
  ASSERT_TRUE(AdsWorld::net().WatchToEnd());
  w.Frames(1);
  EXPECT_FALSE(Rewarded::tripleWatched);
  EXPECT_EQ(w.record().rvWatched, 2);
  EXPECT_EQ(w.rewarded().saveData.rvWatched, 2);
  EXPECT_EQ(w.sounds().adWatchedSound->plays(), sounds + 1);
}

}  // namespace
}  // namespace bm
