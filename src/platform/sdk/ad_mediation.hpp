#pragma once
// The ad-mediation SDK as the game sees it: start with a key and a user identifier, a banner,
// and rewarded videos, with notifications delivered on the main thread on a later frame than the
// call that caused them. Registering a handler keeps it for the rest of the process; registering
// the same handler object again changes nothing, so a component that registers on every scene
// load does not get each notification several times.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/log.hpp"

namespace bm::sdk {

struct SdkConfiguration {
  bool testMode = true;
};

struct AdInfo {
  std::string adUnitIdentifier;
  std::string networkName;
  std::string placement;
  double revenue = 0.0;
};

struct AdError {
  int code = 0;
  std::string message;
};

struct AdReward {
  std::string label;
  int amount = 0;
};

enum class BannerPosition { TopCenter, BottomCenter };

struct Color {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
  bool operator==(const Color&) const = default;
};

// One notification and the handlers registered for it.
template <class... Args>
class AdEvent {
 public:
  using Handler = std::function<void(const Args&...)>;
  using HandlerPtr = std::shared_ptr<const Handler>;

  void Add(HandlerPtr handler) {
    if (!handler) return;
    for (const HandlerPtr& h : handlers_) {
      if (h == handler) return;
    }
    handlers_.push_back(std::move(handler));
  }
  // Calls the handlers registered before this call began, in registration order; a handler
  // added meanwhile waits for the next notification. One handler's failure is logged and does
  // not keep the notification from the others.
  void Raise(const Args&... args) const {
    const std::vector<HandlerPtr> snapshot = handlers_;
    for (const HandlerPtr& h : snapshot) {
      try {
        (*h)(args...);
      } catch (const std::exception& e) {
        log::Error("ad notification handler failed: {}", e.what());
      }
    }
  }
  size_t size() const { return handlers_.size(); }
  void Clear() { handlers_.clear(); }

 private:
  std::vector<HandlerPtr> handlers_;
};

using SdkInitializedEvent = AdEvent<SdkConfiguration>;
using AdInfoEvent = AdEvent<std::string, AdInfo>;    // ad unit, ad
using AdErrorEvent = AdEvent<std::string, AdError>;  // ad unit, error
using AdDisplayErrorEvent = AdEvent<std::string, AdError, AdInfo>;
using AdRewardEvent = AdEvent<std::string, AdReward, AdInfo>;

// Makes a handler object of an event type: MakeHandler<AdInfoEvent>([](auto& unit, auto& info) {...}).
template <class Event, class F>
typename Event::HandlerPtr MakeHandler(F f) {
  return std::make_shared<const typename Event::Handler>(std::move(f));
}

struct AdCallbacks {
  SdkInitializedEvent sdkInitialized;

  AdInfoEvent bannerLoaded;
  AdErrorEvent bannerLoadFailed;
  AdInfoEvent bannerClicked;
  AdInfoEvent bannerRevenuePaid;
  AdInfoEvent bannerExpanded;
  AdInfoEvent bannerCollapsed;

  AdInfoEvent rewardedLoaded;
  AdErrorEvent rewardedLoadFailed;
  AdInfoEvent rewardedDisplayed;
  AdInfoEvent rewardedClicked;
  AdInfoEvent rewardedRevenuePaid;
  AdInfoEvent rewardedHidden;
  AdDisplayErrorEvent rewardedDisplayFailed;
  AdRewardEvent rewardedReceivedReward;

  void Clear();
};

class AdMediation {
 public:
  virtual ~AdMediation() = default;

  virtual void SetSdkKey(const std::string& key) = 0;
  virtual void SetUserId(const std::string& userId) = 0;
  // Starts the SDK; sdkInitialized follows on a later frame, never inside this call.
  virtual void InitializeSdk() = 0;
  virtual bool IsInitialized() const = 0;

  virtual void CreateBanner(const std::string& adUnit, BannerPosition position) = 0;
  virtual void SetBannerBackgroundColor(const std::string& adUnit, Color color) = 0;
  virtual void SetBannerExtraParameter(const std::string& adUnit, const std::string& key, const std::string& value) = 0;
  virtual void ShowBanner(const std::string& adUnit) = 0;

  virtual void LoadRewardedAd(const std::string& adUnit) = 0;
  virtual bool IsRewardedAdReady(const std::string& adUnit) const = 0;
  virtual void ShowRewardedAd(const std::string& adUnit, const std::string& placement = {},
                              const std::string& customData = {}) = 0;

  virtual AdCallbacks& Callbacks() = 0;
};

// The ad-mediation SDK of this process: the local test network.
AdMediation& Mediation();

}  // namespace bm::sdk
