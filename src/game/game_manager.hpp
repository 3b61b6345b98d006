#pragma once
// The scene controller: holds every screen, panel and button whose visibility changes while the
// game runs, and carries the run lifecycle (menu, run, wreck, revive offer, end screen, back to
// the menu) by showing and hiding them in a fixed order. It keeps no run state of its own.
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/object_ref.hpp"

namespace bm {

class GameManager : public engine::Component {
  BM_COMPONENT(GameManager)
 public:
  // The manager of the scene, set at creation; cleared when that manager goes.
  static inline GameManager* Instance = nullptr;

  static constexpr int kTargetFrameRate = 60;
  static constexpr float kFollowUpDelay = 2.0f;  // decline and back-to-menu controls, revive offer

  engine::ObjectRef level;
  engine::ObjectRef mainMenu;
  engine::ObjectRef endPlayScreen;
  engine::ObjectRef backButton;
  engine::ObjectRef duringPlayPointsDisplay;
  engine::ObjectRef backToMainMenuButton;
  engine::ObjectRef cam;
  engine::ObjectRef carControlCanvas;
  engine::ObjectRef garage;
  engine::ObjectRef settings;
  engine::ObjectRef tutorial;
  engine::ObjectRef noThanksButton;
  engine::ObjectRef reviveScreen;
  engine::ObjectRef connectionScreen;
  engine::ObjectRef button_Revive;
  engine::ObjectRef button_DontRevive;
  engine::ObjectRef button_Triple;
  engine::ObjectRef button_BackToMainMenu;

  GameManager();
  ~GameManager() override;

  // At creation: become the instance and ask for 60 frames per second.
  void Awake() override;
  void Inspect(engine::Inspector& inspector) override;

  void Play();
  void AskRevive();
  void GMRevive();
  void EndPlay();
  void HideAllButtonsDuringAd();
  void ShowAllButtons();
  void EnableBackToMainMenuButton();
  void EnableNoThanksButton();
  void DisableBackButtonOnCarCrash();
  void EnableBackButtonOnRevive();
  void ShowTutorial();
  void OpenSettings();
  void CloseTutorial();
  void ShowTutorialFromSettings();
  void GameIsConnected();
  void GameIsNotConnected();
  void BackToMain();

  // Set each object of the list active (On) or inactive (Off), in list order.
  static void ScreenOn(const std::vector<engine::ObjectRef>& screens);
  static void ScreenOff(const std::vector<engine::ObjectRef>& screens);
  static void ButtonOn(const std::vector<engine::ObjectRef>& buttons);
  static void ButtonOff(const std::vector<engine::ObjectRef>& buttons);

 private:
  void StopCar();
  void PlayButtonSound();
};

}  // namespace bm
