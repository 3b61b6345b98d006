/*
 * Simulates an ad network inside the process, with banners and rewarded videos but no real ads.
 * Calls change the state at once, while notifications go through Deliver, which posts them to the
 * current scene for later. A video passes through LoadRewardedAd, FinishLoad, ShowRewardedAd and
 * EndShowing, and showing_ holds the one on screen. The methods that stand for the player or the
 * device record themselves on the input tape before they act. ResetProcess returns to the state
 * before start-up and, through epoch_, silences what is still on its way.
 */
#include "platform/sdk/ad_network.hpp"

#include <algorithm>

#include "platform/engine/input_tape.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/engine/scene.hpp"
#include "platform/sdk/ad_config.hpp"

namespace bm::sdk {
namespace {

// Any positive delay shorter than a frame puts a notification into the next frame's background
// phase, also when the causing call runs inside a frame.
constexpr double kNextFrame = 1e-6;

constexpr int kErrorNoFill = 204;
constexpr int kErrorNotInitialized = -5;
constexpr int kErrorNotReady = -24;
constexpr int kErrorAlreadyShowing = -23;
constexpr int kErrorDisplayFailed = -4205;

const char* ToString(BannerPosition p) { return p == BannerPosition::BottomCenter ? "bottom centre" : "top centre"; }

}  // namespace

// The events are listed by hand: one added to AdCallbacks must be added here too, or its handlers
// survive ResetProcess.
void AdCallbacks::Clear() {
  sdkInitialized.Clear();
  bannerLoaded.Clear();
  bannerLoadFailed.Clear();
  bannerClicked.Clear();
  bannerRevenuePaid.Clear();
  bannerExpanded.Clear();
  bannerCollapsed.Clear();
  rewardedLoaded.Clear();
  rewardedLoadFailed.Clear();
  rewardedDisplayed.Clear();
  rewardedClicked.Clear();
  rewardedRevenuePaid.Clear();
  rewardedHidden.Clear();
  rewardedDisplayFailed.Clear();
  rewardedReceivedReward.Clear();
}

AdMediation& Mediation() { return LocalAdNetwork::Instance(); }

LocalAdNetwork& LocalAdNetwork::Instance() {
  static LocalAdNetwork network;
  return network;
}

LocalAdNetwork::LocalAdNetwork() {
  // The registered function keeps a pointer to this object, which must therefore stay in place;
  // the static in Instance does.
  engine::ProcessValues::Register([this] { ResetProcess(); });
}

void LocalAdNetwork::ResetProcess() {
  // Notifications already posted carry the old number and are dropped when they come due. Without
  // this, a load begun before the reset would finish in the fresh state.
  ++epoch_;
  callbacks_.Clear();
  sdkKey_.clear();
  userId_.clear();
  startRequests_ = 0;
  initialized_ = false;
  banners_.clear();
  units_.clear();
  showing_.reset();
  loadRequests_ = 0;
  fillCredit_ = 0.0;
}

// Separate from ResetProcess, which leaves these overrides standing: they describe the device, not
// the running game.
void LocalAdNetwork::ResetDevice() {
  fillOverride_.reset();
  latencyOverride_.reset();
}

// An override wins over the settings. Both are looked up at each use, so a change counts from the
// next load on.
double LocalAdNetwork::fillRate() const { return fillOverride_.value_or(AdConfig::Get().fill_rate); }
double LocalAdNetwork::latency() const { return latencyOverride_.value_or(AdConfig::Get().load_latency_s); }
double LocalAdNetwork::videoSeconds() const { return AdConfig::Get().video_seconds; }

// Without a current scene the notification is dropped with a warning, not kept for later.
void LocalAdNetwork::Deliver(double delaySeconds, std::function<void()> f) {
  engine::Scene* scene = engine::Scene::Current();
  if (!scene) {
    log::Warn("ad network: no scene to deliver a notification to");
    return;
  }
  const uint64_t epoch = epoch_;
  scene->Post(
      [this, epoch, f = std::move(f)] {
        // Posted in epoch 3 and due after a reset has made it 4, the function is not called.
        if (epoch == epoch_) f();
      },
      std::max(delaySeconds, kNextFrame));
}

// ---- start-up --------------------------------------------------------------------------------

void LocalAdNetwork::SetSdkKey(const std::string& key) { sdkKey_ = key; }

void LocalAdNetwork::SetUserId(const std::string& userId) { userId_ = userId; }

void LocalAdNetwork::InitializeSdk() {
  // Every request is counted, but only the first one starts anything.
  ++startRequests_;
  if (startRequests_ > 1) {
    log::Warn("ad network: start requested again; it is already {}", initialized_ ? "started" : "starting");
    return;
  }
  log::Info("ad network: starting in test mode ({})", sdkKey_.empty() ? "no SDK key" : "SDK key set");
  Deliver(kNextFrame, [this] {
    // Set before the handlers run, so that one of them can load a video straight away without
    // being told that the SDK is not started.
    initialized_ = true;
    log::Info("ad network: started");
    callbacks_.sdkInitialized.Raise(SdkConfiguration{});
  });
}

// ---- banner ----------------------------------------------------------------------------------

void LocalAdNetwork::CreateBanner(const std::string& adUnit, BannerPosition position) {
  // An existing banner is left in place: a second call only changes its position and starts no new
  // load.
  auto [it, created] = banners_.try_emplace(adUnit);
  it->second.position = position;
  log::Info("ad network: banner {} at the {}", created ? "created" : "moved", ToString(position));
  if (created) Deliver(latency(), [this, adUnit] { FinishBannerLoad(adUnit); });
}

void LocalAdNetwork::FinishBannerLoad(const std::string& adUnit) {
  // Looked up again by name, as the banners may have changed while the load was pending.
  auto it = banners_.find(adUnit);
  if (it == banners_.end()) return;
  if (FillNext()) {
    it->second.loaded = true;
    callbacks_.bannerLoaded.Raise(adUnit, InfoFor(adUnit));
  } else {
    callbacks_.bannerLoadFailed.Raise(adUnit, AdError{kErrorNoFill, "No Fill"});
  }
}

void LocalAdNetwork::SetBannerBackgroundColor(const std::string& adUnit, Color color) {
  auto it = banners_.find(adUnit);
  if (it == banners_.end()) {
    log::Warn("ad network: background colour for a banner that was never created");
    return;
  }
  it->second.background = color;
}

void LocalAdNetwork::SetBannerExtraParameter(const std::string& adUnit, const std::string& key,
                                             const std::string& value) {
  auto it = banners_.find(adUnit);
  if (it == banners_.end()) {
    log::Warn("ad network: extra parameter for a banner that was never created");
    return;
  }
  it->second.extraParameters[key] = value;
}

void LocalAdNetwork::ShowBanner(const std::string& adUnit) {
  auto it = banners_.find(adUnit);
  if (it == banners_.end()) {
    log::Warn("ad network: show for a banner that was never created");
    return;
  }
  // Independent of loaded: a banner can be marked as shown before its load has finished.
  it->second.shown = true;
}

bool LocalAdNetwork::bannerShown() const {
  return std::any_of(banners_.begin(), banners_.end(), [](const auto& b) { return b.second.shown; });
}

// Null for a banner that was never created. The pointer leads into banners_, so it must not be
// kept across ResetProcess.
const LocalAdNetwork::Banner* LocalAdNetwork::banner(const std::string& adUnit) const {
  auto it = banners_.find(adUnit);
  return it == banners_.end() ? nullptr : &it->second;
}

// ---- rewarded --------------------------------------------------------------------------------

bool LocalAdNetwork::FillNext() {
  // An exact share instead of a random draw: runs stay deterministic and leave the game's
  // generator alone. Rate 1 fills every load, rate 0 none.
  fillCredit_ += std::clamp(fillRate(), 0.0, 1.0);
  // Banners and videos draw on the same credit. At rate 0.4 it grows to 0.4, 0.8, 1.2, so the
  // third load is filled and 0.2 stays; the fifth is filled next. The small tolerance is for
  // rounding, as ten steps of 0.1 add up to slightly less than 1.
  if (fillCredit_ >= 1.0 - 1e-9) {
    fillCredit_ -= 1.0;
    return true;
  }
  return false;
}

AdInfo LocalAdNetwork::InfoFor(const std::string& adUnit, const std::string& placement) const {
  return AdInfo{adUnit, "Local test network", placement, 0.0};
}

void LocalAdNetwork::LoadRewardedAd(const std::string& adUnit) {
  // Counted before any check, so refused and repeated loads are included.
  ++loadRequests_;
  Unit& unit = units_[adUnit];
  ++unit.loadRequests;
  if (!initialized_) {
    // The failure is also posted, not raised inside the call. The unit is not marked as loading,
    // so a load after the start works normally.
    Deliver(kNextFrame, [this, adUnit] {
      callbacks_.rewardedLoadFailed.Raise(adUnit, AdError{kErrorNotInitialized, "SDK not started"});
    });
    return;
  }
  // One ad per unit: a load while one is loading or waiting to be shown is not repeated.
  if (unit.loading || unit.ready) return;
  unit.loading = true;
  Deliver(latency(), [this, adUnit] { FinishLoad(adUnit); });
}

void LocalAdNetwork::FinishLoad(const std::string& adUnit) {
  Unit& unit = units_[adUnit];
  // The flags are settled before the handlers run: one that loads again after a failure, or shows
  // the video after a success, finds the unit in the right state.
  unit.loading = false;
  if (FillNext()) {
    unit.ready = true;
    callbacks_.rewardedLoaded.Raise(adUnit, InfoFor(adUnit));
  } else {
    callbacks_.rewardedLoadFailed.Raise(adUnit, AdError{kErrorNoFill, "No Fill"});
  }
}

// Uses find, so asking about an unknown unit does not create an entry for it.
bool LocalAdNetwork::IsRewardedAdReady(const std::string& adUnit) const {
  auto it = units_.find(adUnit);
  return initialized_ && it != units_.end() && it->second.ready;
}

int LocalAdNetwork::loadRequests(const std::string& adUnit) const {
  auto it = units_.find(adUnit);
  return it == units_.end() ? 0 : it->second.loadRequests;
}

bool LocalAdNetwork::isLoading(const std::string& adUnit) const {
  auto it = units_.find(adUnit);
  return it != units_.end() && it->second.loading;
}

void LocalAdNetwork::ShowRewardedAd(const std::string& adUnit, const std::string& placement,
                                    const std::string& /*customData*/) {
  const AdInfo info = InfoFor(adUnit, placement);
  if (showing_ || !IsRewardedAdReady(adUnit)) {
    // An ad already on screen takes precedence over a missing one. The error is fixed now, because
    // showing_ may have changed by the time it is delivered.
    const AdError error =
        showing_ ? AdError{kErrorAlreadyShowing, "another ad is on screen"} : AdError{kErrorNotReady, "no ad loaded"};
    Deliver(kNextFrame, [this, adUnit, error, info] { callbacks_.rewardedDisplayFailed.Raise(adUnit, error, info); });
    return;
  }
  // Showing uses the ad up. The unit can be loaded again at once, even while this video is still
  // running.
  units_[adUnit].ready = false;
  showing_ = Showing{adUnit, ++showSeq_, info};
  Deliver(kNextFrame, [this, adUnit, info] { callbacks_.rewardedDisplayed.Raise(adUnit, info); });
  Deliver(kNextFrame, [this, adUnit, info] { callbacks_.rewardedRevenuePaid.Raise(adUnit, info); });
  // A player who lets the video run to its end has watched it.
  const uint64_t id = showing_->id;
  Deliver(videoSeconds(), [this, id] {
    // A posted timer is not cancelled when the video ends early. If video 1 was closed and video 2
    // is running, the timer of video 1 finds id 2 and does nothing.
    if (showing_ && showing_->id == id) EndShowing(true, false);
  });
}

std::optional<std::string> LocalAdNetwork::showing() const {
  if (!showing_) return std::nullopt;
  return showing_->unit;
}

// showing_ must be set; the callers check this. A failed video reports only the failure, with
// neither reward nor hidden, whatever rewarded says.
void LocalAdNetwork::EndShowing(bool rewarded, bool failed) {
  // Copied before the reset, because the notifications need the unit and its info after the screen
  // is free for the next video.
  const Showing s = *showing_;
  showing_.reset();
  // Reward earned strictly before closed, both in the frame after the player's action (posts
  // with the same due time run in the order posted).
  if (failed) {
    Deliver(kNextFrame, [this, s] {
      callbacks_.rewardedDisplayFailed.Raise(s.unit, AdError{kErrorDisplayFailed, "the video failed to play"}, s.info);
    });
    return;
  }
  if (rewarded) {
    Deliver(kNextFrame, [this, s] { callbacks_.rewardedReceivedReward.Raise(s.unit, AdReward{"reward", 1}, s.info); });
  }
  Deliver(kNextFrame, [this, s] { callbacks_.rewardedHidden.Raise(s.unit, s.info); });
}

void LocalAdNetwork::SetFill(bool fill) {
  engine::InputTape::Record(engine::TapeEvent::Number(engine::TapeKind::AdFill, fill ? 1 : 0));
  // Replaces the configured share by all or nothing.
  fillOverride_ = fill ? 1.0 : 0.0;
}

void LocalAdNetwork::SetLatency(double seconds) {
  engine::InputTape::Record(engine::TapeEvent::Real(engine::TapeKind::AdLatency, seconds));
  // Counts for loads that begin from now on; those already posted keep their due time.
  latencyOverride_ = seconds < 0.0 ? 0.0 : seconds;
}

bool LocalAdNetwork::WatchToEnd() {
  // Recorded even when no video is showing, so the tape also holds actions that had no effect. The
  // other player actions below do the same.
  engine::InputTape::Record(engine::TapeEvent::Plain(engine::TapeKind::AdWatch));
  engine::GameCodeScope game;
  if (!showing_) return false;
  EndShowing(true, false);
  return true;
}

bool LocalAdNetwork::CloseEarly() {
  engine::InputTape::Record(engine::TapeEvent::Plain(engine::TapeKind::AdClose));
  engine::GameCodeScope game;
  if (!showing_) return false;
  // Ends with the hidden notification alone, without a reward.
  EndShowing(false, false);
  return true;
}

bool LocalAdNetwork::ClickAd() {
  engine::InputTape::Record(engine::TapeEvent::Plain(engine::TapeKind::AdClick));
  engine::GameCodeScope game;
  if (!showing_) return false;
  const Showing s = *showing_;
  // The video stays on screen after a click. The lambda holds a copy, since showing_ may be empty
  // when it runs.
  Deliver(kNextFrame, [this, s] { callbacks_.rewardedClicked.Raise(s.unit, s.info); });
  return true;
}

bool LocalAdNetwork::ClickBanner(const std::string& adUnit) {
  engine::InputTape::Record(engine::TapeEvent::Word(engine::TapeKind::BannerClick, adUnit));
  engine::GameCodeScope game;
  const Banner* b = banner(adUnit);
  // A banner cannot be clicked while a video is showing.
  if (!b || !b->shown || showing_) return false;
  const AdInfo info = InfoFor(adUnit);
  Deliver(kNextFrame, [this, adUnit, info] { callbacks_.bannerClicked.Raise(adUnit, info); });
  return true;
}

bool LocalAdNetwork::FailDisplay() {
  engine::InputTape::Record(engine::TapeEvent::Plain(engine::TapeKind::AdFailDisplay));
  engine::GameCodeScope game;
  if (!showing_) return false;
  // Takes the video off the screen, so another one can be shown right after the failure.
  EndShowing(false, true);
  return true;
}

}  // namespace bm::sdk
