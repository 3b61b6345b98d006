/*
 * Holds one pending action and performs it when its time has run out. CountDownTimer arms the
 * slot, FixedUpdate drains it by the scene's time step, and TimesUp matches the stored text to a
 * call on another component of the same object.
 */
#include "game/general_timer.hpp"

#include "game/game_manager.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"
#include "progression/upgrade_system.hpp"

namespace bm {
namespace {

template <class T>
T& Sibling(const engine::Component& self) {
  return engine::Require<T>(self.gameObject());
}

}  // namespace

GeneralTimer::GeneralTimer() {
  RegisterOperation("CountDownTimer", [this](const engine::OperationArgs& a) { CountDownTimer(a.Float(0), a.Str(1)); });
  RegisterOperation("TimesUp", [this](const engine::OperationArgs&) { TimesUp(); });
}

void GeneralTimer::CountDownTimer(float duration, std::string forThis) {
  reason = std::move(forThis);
  secondLeft = duration;
  activateTimer = true;
}

void GeneralTimer::Awake() { activateTimer = false; }

void GeneralTimer::FixedUpdate() {
  if (!activateTimer) return;
  secondLeft -= scene().time().deltaTime;
  // With steps of 0.25 s, a duration of 1 reaches exactly 0 on the fourth step and fires on the
  // fifth.
  if (secondLeft < 0.0f) {
    // Cleared first: an action may start the next countdown.
    activateTimer = false;
    TimesUp();
  }
}

// The reason stays stored, so a direct call repeats the last action and leaves a running countdown
// running.
void GeneralTimer::TimesUp() {
  if (reason == kEnableBackToMainMenuButton) {
    Sibling<GameManager>(*this).EnableBackToMainMenuButton();
  } else if (reason == kAlertPP) {
    Sibling<UpgradeSystem>(*this).HideAlertPP();
  } else if (reason == kCarCrashed) {
    Sibling<GameManager>(*this).AskRevive();
  } else if (reason == kNoThanksButton) {
    Sibling<GameManager>(*this).EnableNoThanksButton();
  }
}

}  // namespace bm
