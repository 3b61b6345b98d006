#pragma once
// The local test ad network behind AdMediation, the way mobile SDKs offer a test mode: nothing
// leaves the machine. Loads succeed by the configured share (fill) after the configured latency;
// a shown rewarded ad is a test video of the configured length that the player watches to the end
// (reward earned, then closed) or closes early (no reward); a tap on the video or the banner is
// a click.
//
// What belongs to the process (started, handlers, banners, loaded ads, the ad on screen) is
// reset with the process values; the fill and latency set at run time belong to the device and
// stay. Every notification goes through Scene::Post of the current scene, so it runs on the main
// thread in a later frame than the call that caused it.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/ad_mediation.hpp"

namespace bm::sdk {

class LocalAdNetwork final : public AdMediation {
 public:
  static LocalAdNetwork& Instance();

  struct Banner {
    BannerPosition position = BannerPosition::BottomCenter;
    Color background{};
    std::map<std::string, std::string> extraParameters;
    bool shown = false;
    bool loaded = false;
  };

  // AdMediation.
  void SetSdkKey(const std::string& key) override;
  void SetUserId(const std::string& userId) override;
  void InitializeSdk() override;
  bool IsInitialized() const override { return initialized_; }
  void CreateBanner(const std::string& adUnit, BannerPosition position) override;
  void SetBannerBackgroundColor(const std::string& adUnit, Color color) override;
  void SetBannerExtraParameter(const std::string& adUnit, const std::string& key, const std::string& value) override;
  void ShowBanner(const std::string& adUnit) override;
  void LoadRewardedAd(const std::string& adUnit) override;
  bool IsRewardedAdReady(const std::string& adUnit) const override;
  void ShowRewardedAd(const std::string& adUnit, const std::string& placement, const std::string& customData) override;
  AdCallbacks& Callbacks() override { return callbacks_; }

  // Device controls (the scenario runner's `ads fill` and `ads latency`).
  void SetFill(bool fill);
  void SetLatency(double seconds);
  double fillRate() const;
  double latency() const;
  double videoSeconds() const;

  // The player in front of the ad on screen. Each returns false when no ad is on screen.
  bool WatchToEnd();
  bool CloseEarly();
  bool FailDisplay();
  // A tap on the video on screen, which plays on; false when no ad is on screen.
  bool ClickAd();
  // A tap on the banner of the unit; false when it is not on screen.
  bool ClickBanner(const std::string& adUnit);

  // State, for the dump and tests.
  int startRequests() const { return startRequests_; }
  bool startRequested() const { return startRequests_ > 0; }
  const std::string& userId() const { return userId_; }
  bool sdkKeySet() const { return !sdkKey_.empty(); }
  bool bannerShown() const;
  const Banner* banner(const std::string& adUnit) const;
  // The unit of the ad on screen, if any.
  std::optional<std::string> showing() const;
  int loadRequests() const { return loadRequests_; }
  int loadRequests(const std::string& adUnit) const;
  bool isLoading(const std::string& adUnit) const;

  // A new process: everything but the device controls goes back to the start.
  void ResetProcess();
  // Drops the device controls too (tests).
  void ResetDevice();

 private:
  LocalAdNetwork();

  struct Unit {
    bool loading = false;
    bool ready = false;
    int loadRequests = 0;
  };
  struct Showing {
    std::string unit;
    uint64_t id = 0;
    AdInfo info;
  };

  // Runs f in a later frame, unless the process has been reset by then.
  void Deliver(double delaySeconds, std::function<void()> f);
  void FinishLoad(const std::string& adUnit);
  void FinishBannerLoad(const std::string& adUnit);
  bool FillNext();
  AdInfo InfoFor(const std::string& adUnit, const std::string& placement = {}) const;
  void EndShowing(bool rewarded, bool failed);

  AdCallbacks callbacks_;
  std::string sdkKey_;
  std::string userId_;
  int startRequests_ = 0;
  bool initialized_ = false;
  std::map<std::string, Banner> banners_;
  std::map<std::string, Unit> units_;
  std::optional<Showing> showing_;
  uint64_t showSeq_ = 0;
  int loadRequests_ = 0;
  double fillCredit_ = 0.0;
  uint64_t epoch_ = 0;

  std::optional<double> fillOverride_;
  std::optional<double> latencyOverride_;
};

}  // namespace bm::sdk
