#pragma once
// The two rewarded videos on the object tagged "GM": one revives a wrecked car, the other triples
// a finished run's points. Keeps both loaded, answers whether one can be offered, shows the one
// asked for and grants its reward, counting every reward in the save record.
//
// The SDK handlers are registered once per process and outlive the scene that registered them:
// each notification goes to the Rewarded of the scene current when it arrives, never to a
// component that a reload destroyed, and a retry scheduled by a destroyed component never runs.
#include <cstdint>
#include <string>

#include "platform/engine/component.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/sdk/ad_mediation.hpp"
#include "save/save_data.hpp"

namespace bm {

class Rewarded : public engine::Component {
  BM_COMPONENT(Rewarded)
 public:
  // Consecutive load failures since the last successful load, of either unit.
  int32_t retryAttempt = 0;
  // Settings, assigned when the class is first used.
  static inline engine::ProcessValue<std::string> tripleAdUnit{""};
  static inline engine::ProcessValue<std::string> reviveAdUnit{""};
  // A request whose outcome is pending; only the reward, closed and display-failed paths clear them.
  static inline engine::ProcessValue<bool> reviveWatched{false};
  static inline engine::ProcessValue<bool> tripleWatched{false};
  SaveData saveData;

  Rewarded();

  // The Rewarded on the game manager's object of the current scene, if any.
  static Rewarded* Current();
  // The longest wait between load retries is 2^kMaxRetryExponent seconds.
  static constexpr int kMaxRetryExponent = 6;

  // Registers the eight notification handlers, then loads both units. Once the SDK has started.
  void InitializeRewarded();
  void ReviveButtonPressed();
  void TripleButtonPressed();
  void PlayRewardedAd();
  bool CheckIfReviveReady();
  bool CheckIfTripleReady();
  void GiveRewardToTheUser();
  void DontGiveRewardAdFailed();

  void OnRewardedAdLoadedEvent(const std::string& adUnit, const sdk::AdInfo& info);
  void OnRewardedAdLoadFailedEvent(const std::string& adUnit, const sdk::AdError& error);
  void OnRewardedAdDisplayedEvent(const std::string& adUnit, const sdk::AdInfo& info);
  void OnRewardedAdClickedEvent(const std::string& adUnit, const sdk::AdInfo& info);
  void OnRewardedAdRevenuePaidEvent(const std::string& adUnit, const sdk::AdInfo& info);
  void OnRewardedAdFailedToDisplayEvent(const std::string& adUnit, const sdk::AdError& error, const sdk::AdInfo& info);
  void OnRewardedAdHiddenEvent(const std::string& adUnit, const sdk::AdInfo& info);
  void OnRewardedAdReceivedRewardEvent(const std::string& adUnit, const sdk::AdReward& reward, const sdk::AdInfo& info);

 private:
  // Asks for the triple ad, then the revive ad. Run by name when a retry is due.
  void LoadAdUnits();
};

}  // namespace bm
