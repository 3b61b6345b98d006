/*
 * Turns a press on the revive or triple button into a rewarded video, and the SDK's notifications
 * back into effects in the game. A press sets one of two process-wide pending flags and shows the
 * matching unit; the reward notification reads those flags to decide what to grant. Notifications
 * arrive through shared forwarding handlers that look up the receiving component on each call, so
 * the flags carry a request across a scene change. InitializeRewarded has to run before outcomes
 * can arrive, because it registers those handlers and asks for the first loads. Failed loads come
 * back to LoadAdUnits after a growing wait.
 */
#include "ads/rewarded.hpp"

#include <algorithm>
#include <limits>
#include <memory>

#include "audio/music_player_script.hpp"
#include "game/game_manager.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/scene.hpp"
#include "platform/sdk/ad_config.hpp"
#include "progression/upgrade_system.hpp"
#include "road/blocker_engine.hpp"
#include "road/obstacle_engine.hpp"
#include "save/save_system.hpp"
#include "vehicle/car_controller.hpp"

namespace bm {
namespace {

GameManager& Manager() { return engine::SharedInstance(GameManager::Instance); }

// A process-wide handler that forwards to the current scene's Rewarded: it holds no component,
// so a reload can never leave it pointing at a destroyed one.
template <class... Args>
typename sdk::AdEvent<Args...>::HandlerPtr Forward(void (Rewarded::*method)(const Args&...), const char* name) {
  // Only two pointers are captured. The name is not copied, so it has to outlive the handler, as
  // the string literals passed below do.
  return sdk::MakeHandler<sdk::AdEvent<Args...>>([method, name](const Args&... args) {
    // With no receiver the notification is dropped after a warning, and the pending flags keep
    // their values.
    if (Rewarded* r = Rewarded::Current()) {
      (r->*method)(args...);
    } else {
      log::Warn("{} arrived with no Rewarded in the scene", name);
    }
  });
}

// Bundled so that each InitializeRewarded hands the same pointers to Add; handlers made anew per
// scene would be different objects.
struct RewardedHandlers {
  sdk::AdInfoEvent::HandlerPtr loaded = Forward(&Rewarded::OnRewardedAdLoadedEvent, "OnRewardedAdLoadedEvent");
  sdk::AdErrorEvent::HandlerPtr loadFailed =
      Forward(&Rewarded::OnRewardedAdLoadFailedEvent, "OnRewardedAdLoadFailedEvent");
  sdk::AdInfoEvent::HandlerPtr displayed = Forward(&Rewarded::OnRewardedAdDisplayedEvent, "OnRewardedAdDisplayedEvent");
  sdk::AdInfoEvent::HandlerPtr clicked = Forward(&Rewarded::OnRewardedAdClickedEvent, "OnRewardedAdClickedEvent");
  sdk::AdInfoEvent::HandlerPtr revenuePaid =
      Forward(&Rewarded::OnRewardedAdRevenuePaidEvent, "OnRewardedAdRevenuePaidEvent");
  sdk::AdInfoEvent::HandlerPtr hidden = Forward(&Rewarded::OnRewardedAdHiddenEvent, "OnRewardedAdHiddenEvent");
  sdk::AdDisplayErrorEvent::HandlerPtr displayFailed =
      Forward(&Rewarded::OnRewardedAdFailedToDisplayEvent, "OnRewardedAdFailedToDisplayEvent");
  sdk::AdRewardEvent::HandlerPtr reward =
      Forward(&Rewarded::OnRewardedAdReceivedRewardEvent, "OnRewardedAdReceivedRewardEvent");
};

engine::ProcessValue<std::shared_ptr<const RewardedHandlers>> rewardedHandlers{nullptr};

// Builds the bundle on the first call and returns that same one afterwards.
const RewardedHandlers& Handlers() {
  if (!rewardedHandlers.get()) rewardedHandlers = std::make_shared<const RewardedHandlers>();
  return *rewardedHandlers.get();
}

}  // namespace

Rewarded::Rewarded() {
  // Filled in only while empty, so a unit set earlier, by hand or by a previous instance, survives
  // the next construction.
  if (tripleAdUnit.get().empty()) tripleAdUnit = sdk::AdConfig::TripleUnit();
  if (reviveAdUnit.get().empty()) reviveAdUnit = sdk::AdConfig::ReviveUnit();
  // LoadAdUnits must keep this exact name, because the retry after a failed load asks for it by
  // the same string.
  const std::pair<const char*, void (Rewarded::*)()> ops[] = {
      {"InitializeRewarded", &Rewarded::InitializeRewarded},
      {"LoadAdUnits", &Rewarded::LoadAdUnits},
      {"ReviveButtonPressed", &Rewarded::ReviveButtonPressed},
      {"TripleButtonPressed", &Rewarded::TripleButtonPressed},
      {"PlayRewardedAd", &Rewarded::PlayRewardedAd},
      {"GiveRewardToTheUser", &Rewarded::GiveRewardToTheUser},
      {"DontGiveRewardAdFailed", &Rewarded::DontGiveRewardAdFailed},
  };
  for (const auto& [name, op] : ops) {
    // The init-capture copies the member pointer; the ops array is local and gone by the time an
    // operation runs.
    RegisterOperation(name, [this, op = op](const engine::OperationArgs&) { (this->*op)(); });
  }
  // These two return bool and so do not fit the table. Run as operations they drop the answer,
  // which leaves the load request for a unit that is not ready.
  RegisterOperation("CheckIfReviveReady", [this](const engine::OperationArgs&) { CheckIfReviveReady(); });
  RegisterOperation("CheckIfTripleReady", [this](const engine::OperationArgs&) { CheckIfTripleReady(); });
}

// Once the manager instance is set, its object decides alone; the tag is tried only when there is
// no instance.
Rewarded* Rewarded::Current() {
  if (GameManager* gm = GameManager::Instance) return gm->gameObject().GetComponent<Rewarded>();
  engine::Scene* scene = engine::Scene::Current();
  engine::GameObject* gmObject = scene ? scene->FindWithTag("GM") : nullptr;
  return gmObject ? gmObject->GetComponent<Rewarded>() : nullptr;
}

void Rewarded::InitializeRewarded() {
  const RewardedHandlers& h = Handlers();
  sdk::AdCallbacks& cb = sdk::Mediation().Callbacks();
  // Handlers go in before the first load request, so that an early result already finds them
  // registered.
  cb.rewardedLoaded.Add(h.loaded);
  cb.rewardedLoadFailed.Add(h.loadFailed);
  cb.rewardedDisplayed.Add(h.displayed);
  cb.rewardedClicked.Add(h.clicked);
  cb.rewardedRevenuePaid.Add(h.revenuePaid);
  cb.rewardedHidden.Add(h.hidden);
  cb.rewardedDisplayFailed.Add(h.displayFailed);
  cb.rewardedReceivedReward.Add(h.reward);
  LoadAdUnits();
}

void Rewarded::LoadAdUnits() {
  sdk::AdMediation& sdk = sdk::Mediation();
  sdk.LoadRewardedAd(tripleAdUnit);
  sdk.LoadRewardedAd(reviveAdUnit);
}

// The flag has to be set before PlayRewardedAd, which picks the unit from it.
void Rewarded::ReviveButtonPressed() {
  reviveWatched = true;
  PlayRewardedAd();
}

void Rewarded::TripleButtonPressed() {
  tripleWatched = true;
  PlayRewardedAd();
}

// If both flags are set, the triple unit is the one shown. The buttons are hidden and both units
// requested again whichever branch ran.
void Rewarded::PlayRewardedAd() {
  // No readiness check: the buttons are offered only after a positive one.
  if (tripleWatched) {
    sdk::Mediation().ShowRewardedAd(tripleAdUnit);
  } else if (reviveWatched) {
    sdk::Mediation().ShowRewardedAd(reviveAdUnit);
  }
  Manager().HideAllButtonsDuringAd();
  LoadAdUnits();
}

// The answer describes the moment before the new request: a unit that is not ready gives false now
// and is asked for so that a later check can succeed.
bool Rewarded::CheckIfReviveReady() {
  const bool ready = sdk::Mediation().IsRewardedAdReady(reviveAdUnit);
  if (!ready) sdk::Mediation().LoadRewardedAd(reviveAdUnit);
  return ready;
}

bool Rewarded::CheckIfTripleReady() {
  const bool ready = sdk::Mediation().IsRewardedAdReady(tripleAdUnit);
  if (!ready) sdk::Mediation().LoadRewardedAd(tripleAdUnit);
  return ready;
}

// Grants whatever is pending, then counts the reward in the save record. The close obstacles and
// blockers go before the car is revived, so that it does not come back among them.
void Rewarded::GiveRewardToTheUser() {
  engine::Scene& s = scene();
  if (reviveWatched) {
    engine::Require<UpgradeSystem>(gameObject()).PlayerRevivedIncreaseRVWatched();
    for (engine::GameObject* o : s.FindGameObjectsWithTag("Obstacle")) {
      if (o->activeSelf()) engine::Require<ObstacleEngine>(*o).DestroyCloseObstaclesOnRevive();
    }
    for (engine::GameObject* o : s.FindGameObjectsWithTag("Blocker")) {
      if (o->activeSelf()) engine::Require<BlockerEngine>(*o).DestroyCloseBlockersOnRevive();
    }
    engine::RequireTagged<CarController>(s, "Car").ReviveCar();
    Manager().GMRevive();
    engine::RequireTagged<MusicPlayerScript>(s, "Sounds").PlayAdWatchedSound();
    sdk::Mediation().LoadRewardedAd(reviveAdUnit);
    // Cleared once paid, since OnRewardedAdHiddenEvent takes a flag that is still set as a video
    // closed without its reward.
    reviveWatched = false;
  }
  if (tripleWatched) {
    engine::RequireTagged<MusicPlayerScript>(s, "Sounds").PlayAdWatchedSound();
    engine::Require<UpgradeSystem>(gameObject()).TriplePlayEndPointsOnAd();
    Manager().EnableBackToMainMenuButton();
    sdk::Mediation().LoadRewardedAd(tripleAdUnit);
    tripleWatched = false;
  }
  // Together with the count inside the revive or triple operation, a granted reward counts twice.
  saveData = SaveSystem::LoadOrRecover();
  // The record was read just above, after the revive or triple steps, so that saving it keeps what
  // they wrote. At the int32 maximum the count stays put instead of overflowing.
  if (saveData.rvWatched < std::numeric_limits<int32_t>::max()) saveData.rvWatched += 1;
  SaveSystem::Save(saveData);
}

void Rewarded::DontGiveRewardAdFailed() {
  reviveWatched = false;
  tripleWatched = false;
}

// A success of either unit resets the shared count, so the next failure waits 2 seconds again.
void Rewarded::OnRewardedAdLoadedEvent(const std::string&, const sdk::AdInfo&) { retryAttempt = 0; }

void Rewarded::OnRewardedAdLoadFailedEvent(const std::string&, const sdk::AdError&) {
  if (retryAttempt < std::numeric_limits<int32_t>::max()) retryAttempt += 1;
  // 2, 4, 8, 16, 32, then 64 seconds from the sixth failure in a row on.
  const int exponent = std::min(kMaxRetryExponent, retryAttempt);
  // The cap comes before the shift because retryAttempt grows on past it, and too large a shift of
  // an int is undefined. Both units share the count: if both fail in the first round, the waits
  // are 1 << 1 = 2 and 1 << 2 = 4 seconds.
  Invoke("LoadAdUnits", static_cast<float>(1 << exponent));
}

void Rewarded::OnRewardedAdDisplayedEvent(const std::string&, const sdk::AdInfo&) {}
void Rewarded::OnRewardedAdClickedEvent(const std::string&, const sdk::AdInfo&) {}
void Rewarded::OnRewardedAdRevenuePaidEvent(const std::string&, const sdk::AdInfo&) {}

// Undoes PlayRewardedAd: the request is dropped, and the buttons hidden for the video come back.
void Rewarded::OnRewardedAdFailedToDisplayEvent(const std::string&, const sdk::AdError&, const sdk::AdInfo&) {
  DontGiveRewardAdFailed();
  LoadAdUnits();
  Manager().ShowAllButtons();
}

void Rewarded::OnRewardedAdHiddenEvent(const std::string&, const sdk::AdInfo&) {
  // Still pending here means it closed without paying: the screen it covered gets its way on
  // back (the decline control, or the back-to-menu one) instead of leaving no control at all.
  const bool revivePending = reviveWatched;
  const bool triplePending = tripleWatched;
  // Has to follow the two copies above, since it clears both flags. After a granted reward both
  // copies are already false, and only the reload remains to be done.
  DontGiveRewardAdFailed();
  LoadAdUnits();
  if (triplePending) Manager().EnableBackToMainMenuButton();
  if (revivePending) Manager().EnableNoThanksButton();
}

void Rewarded::OnRewardedAdReceivedRewardEvent(const std::string&, const sdk::AdReward&, const sdk::AdInfo&) {
  GiveRewardToTheUser();
}

}  // namespace bm
