/*
 * Switches between menu, run, revive offer and end screen by setting scene objects active or
 * inactive, and tells the other components when a run starts or ends. Its parameterless public
 * actions are registered as named operations, so they can be triggered by name as well as called
 * directly. Play opens a run; AskRevive either offers a revive or falls through to EndPlay;
 * BackToMain starts over by reloading the scene. UpgradeSystem, Rewarded and GeneralTimer must sit
 * on the same object as this component, while the sounds and the car are looked up by tag.
 */
#include "game/game_manager.hpp"

#include <string>

#include "ads/rewarded.hpp"
#include "audio/music_player_script.hpp"
#include "game/camera_follow_script.hpp"
#include "game/garage_script.hpp"
#include "game/general_timer.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"
#include "progression/upgrade_system.hpp"
#include "vehicle/car_controller.hpp"

namespace bm {
namespace {

using engine::Require;
using engine::RequireTagged;

void Show(const engine::ObjectRef& o) { o->SetActive(true); }
void Hide(const engine::ObjectRef& o) { o->SetActive(false); }

}  // namespace

GameManager::GameManager() {
  const std::pair<const char*, void (GameManager::*)()> ops[] = {
      {"Play", &GameManager::Play},
      {"AskRevive", &GameManager::AskRevive},
      {"GMRevive", &GameManager::GMRevive},
      {"EndPlay", &GameManager::EndPlay},
      {"HideAllButtonsDuringAd", &GameManager::HideAllButtonsDuringAd},
      {"ShowAllButtons", &GameManager::ShowAllButtons},
      {"EnableBackToMainMenuButton", &GameManager::EnableBackToMainMenuButton},
      {"EnableNoThanksButton", &GameManager::EnableNoThanksButton},
      {"DisableBackButtonOnCarCrash", &GameManager::DisableBackButtonOnCarCrash},
      {"EnableBackButtonOnRevive", &GameManager::EnableBackButtonOnRevive},
      {"ShowTutorial", &GameManager::ShowTutorial},
      {"OpenSettings", &GameManager::OpenSettings},
      {"CloseTutorial", &GameManager::CloseTutorial},
      {"ShowTutorialFromSettings", &GameManager::ShowTutorialFromSettings},
      {"GameIsConnected", &GameManager::GameIsConnected},
      {"GameIsNotConnected", &GameManager::GameIsNotConnected},
      {"BackToMain", &GameManager::BackToMain},
  };
  for (const auto& [name, op] : ops) {
    // The init-capture gives each lambda its own copy of the member pointer, since the table is
    // gone once the constructor returns.
    RegisterOperation(name, [this, op = op](const engine::OperationArgs&) { (this->*op)(); });
  }
}

GameManager::~GameManager() {
  // Clears the pointer only if it still refers to this manager, so a newer one that has already
  // taken over in Awake keeps its place.
  if (Instance == this) Instance = nullptr;
}

void GameManager::Awake() {
  Instance = this;
  scene().time().targetFrameRate = kTargetFrameRate;
}

void GameManager::Inspect(engine::Inspector& inspector) {
  using engine::FieldKind;
  // Together the two tables cover each ObjectRef field of the class, split by kind; a new field
  // has to be added to one of them to be reported.
  const std::pair<const char*, const engine::ObjectRef*> screens[] = {
      {"level", &level},
      {"mainMenu", &mainMenu},
      {"endPlayScreen", &endPlayScreen},
      {"duringPlayPointsDisplay", &duringPlayPointsDisplay},
      {"cam", &cam},
      {"carControlCanvas", &carControlCanvas},
      {"garage", &garage},
      {"settings", &settings},
      {"tutorial", &tutorial},
      {"reviveScreen", &reviveScreen},
      {"connectionScreen", &connectionScreen},
  };
  for (const auto& [name, ref] : screens) inspector.Field(name, *ref, FieldKind::Object);
  const std::pair<const char*, const engine::ObjectRef*> buttons[] = {
      {"backButton", &backButton},
      {"backToMainMenuButton", &backToMainMenuButton},
      {"noThanksButton", &noThanksButton},
      {"button_Revive", &button_Revive},
      {"button_DontRevive", &button_DontRevive},
      {"button_Triple", &button_Triple},
      {"button_BackToMainMenu", &button_BackToMainMenu},
  };
  for (const auto& [name, ref] : buttons) inspector.Field(name, *ref, FieldKind::Button);
}

void GameManager::PlayButtonSound() { RequireTagged<MusicPlayerScript>(scene(), "Sounds").PlayButtonSound(); }

// Used by both AskRevive and EndPlay, so the car is stopped whether or not a revive is offered.
// Needs a CarController on the object tagged "Car".
void GameManager::StopCar() {
  auto& car = RequireTagged<CarController>(scene(), "Car");
  car.driveSpeed = 0;
  car.canDrive = false;
}

void GameManager::Play() {
  PlayButtonSound();
  auto& upgrades = Require<UpgradeSystem>(gameObject());
  upgrades.PlayStarted();
  Show(duringPlayPointsDisplay);
  upgrades.HideAlertPP();
  // Destroys the showcase car, which hiding the garage object alone would not do.
  Require<GarageScript>(*garage).RemoveGarageCarOnPlay();
  Hide(garage);
  Hide(mainMenu);
  // The generator lays out the road at its start hook, then shows the car and its controls.
  Show(level);
  // Puts the camera at the origin; its own physics steps then bring it to the car.
  Require<CameraFollowScript>(*cam).InGameCam();
  Show(carControlCanvas);
  Show(backButton);
}

void GameManager::AskRevive() {
  // With no revive ad loaded the run ends at once (and a new ad is requested).
  if (!Require<Rewarded>(gameObject()).CheckIfReviveReady()) {
    EndPlay();
    return;
  }
  // The offer opens without a way to decline: that control is left to the countdown started at the
  // end of this method.
  Show(button_Revive);
  Hide(button_DontRevive);
  Hide(carControlCanvas);
  StopCar();
  Show(reviveScreen);
  Require<GeneralTimer>(gameObject()).CountDownTimer(kFollowUpDelay, GeneralTimer::kNoThanksButton);
}

// Reverts only screen changes. The car values set by StopCar are not touched here, and the back
// button has its own operation, EnableBackButtonOnRevive. Hiding noThanksButton lets the next
// offer start without it again.
void GameManager::GMRevive() {
  Hide(noThanksButton);
  Hide(reviveScreen);
  Show(carControlCanvas);
}

void GameManager::EndPlay() {
  Hide(reviveScreen);
  Hide(duringPlayPointsDisplay);
  // These two start hidden because they appear later, if at all: the triple button at the end of
  // this method when its ad is loaded, the back-to-menu button through the countdown.
  Hide(button_Triple);
  Hide(backToMainMenuButton);
  Hide(backButton);
  Show(endPlayScreen);
  Hide(level);
  Hide(carControlCanvas);
  StopCar();
  // Replaces a pending countdown, in particular the decline control's.
  Require<GeneralTimer>(gameObject()).CountDownTimer(kFollowUpDelay, GeneralTimer::kEnableBackToMainMenuButton);
  Require<UpgradeSystem>(gameObject()).PlayEnded();
  // Without a loaded triple ad the button stays hidden for the rest of the end screen.
  if (Require<Rewarded>(gameObject()).CheckIfTripleReady()) Show(button_Triple);
}

void GameManager::HideAllButtonsDuringAd() {
  ButtonOff({button_BackToMainMenu, button_DontRevive, button_Revive, button_Triple});
}

// Activates all four whatever their state was before HideAllButtonsDuringAd, as nothing records
// it.
void GameManager::ShowAllButtons() {
  ButtonOn({button_Triple, button_Revive, button_DontRevive, button_BackToMainMenu});
}

void GameManager::EnableBackToMainMenuButton() { Show(backToMainMenuButton); }
void GameManager::EnableNoThanksButton() { Show(noThanksButton); }
// backButton is the control shown during a run; backToMainMenuButton above belongs to the end
// screen.
void GameManager::DisableBackButtonOnCarCrash() { Hide(backButton); }
void GameManager::EnableBackButtonOnRevive() { Show(backButton); }

void GameManager::ShowTutorial() {
  Hide(mainMenu);
  Show(tutorial);
}

void GameManager::OpenSettings() {
  PlayButtonSound();
  Hide(mainMenu);
  Show(settings);
}

// Leads to the main menu even when the tutorial was opened from the settings, which stay hidden.
void GameManager::CloseTutorial() {
  Hide(tutorial);
  Show(mainMenu);
}

void GameManager::ShowTutorialFromSettings() {
  Hide(settings);
  Show(tutorial);
}

void GameManager::GameIsConnected() {
  // At the first launch the tutorial may already be up; the menu then waits for its close.
  if (!tutorial->activeSelf()) Show(mainMenu);
  // Shown even while the menu is still waiting for the tutorial to close.
  Show(garage);
  Hide(connectionScreen);
}

// Losing the connection reloads the scene, so a run in progress stops without passing through
// EndPlay and its PlayEnded call.
void GameManager::GameIsNotConnected() { BackToMain(); }

void GameManager::BackToMain() { scene().RequestReload(); }

void GameManager::ScreenOn(const std::vector<engine::ObjectRef>& screens) {
  for (const auto& s : screens) Show(s);
}
void GameManager::ScreenOff(const std::vector<engine::ObjectRef>& screens) {
  for (const auto& s : screens) Hide(s);
}
void GameManager::ButtonOn(const std::vector<engine::ObjectRef>& buttons) {
  for (const auto& b : buttons) Show(b);
}
void GameManager::ButtonOff(const std::vector<engine::ObjectRef>& buttons) {
  for (const auto& b : buttons) Hide(b);
}

}  // namespace bm
