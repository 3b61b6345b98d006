#pragma once
// The game's one delayed action: a single-slot countdown that, when it runs out, performs the
// follow-up chosen by its reason text on the components of its own ("GM") object.
#include <string>

#include "platform/engine/component.hpp"

namespace bm {

class GeneralTimer : public engine::Component {
  BM_COMPONENT(GeneralTimer)
 public:
  // The reasons the timer knows; any other text runs out without an action.
  static constexpr const char* kCarCrashed = "CarCrashed";
  static constexpr const char* kNoThanksButton = "NoThanksButton";
  static constexpr const char* kEnableBackToMainMenuButton = "EnableBackToMainMenuButton";
  static constexpr const char* kAlertPP = "AlertPP";

  float secondLeft = 0.0f;
  bool activateTimer = false;
  std::string reason;

  GeneralTimer();

  // Starts a countdown, replacing one still pending (whose action then never happens).
  void CountDownTimer(float duration, std::string forThis);
  // Performs the action of the current reason.
  void TimesUp();

  // At creation: idle.
  void Awake() override;
  // Every physics step: count down; below 0 (strictly) the countdown ends and its action runs.
  void FixedUpdate() override;
};

}  // namespace bm
