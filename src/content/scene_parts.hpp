#pragma once
// The objects of the main scene that the subsystems' content hangs its own pieces on. The scene
// builder creates them, then asks each subsystem's content to add its components and objects, in
// the order written in main_scene.cpp.
#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm::content {

struct SceneParts {
  engine::Scene* scene = nullptr;
  engine::GameObject* gm = nullptr;      // tagged "GM"
  engine::GameObject* canvas = nullptr;  // the UI root
  engine::GameObject* mainMenu = nullptr;
  engine::GameObject* settings = nullptr;
  engine::GameObject* tutorial = nullptr;
  engine::GameObject* garage = nullptr;
  engine::GameObject* endPlayScreen = nullptr;
  engine::GameObject* reviveScreen = nullptr;
  engine::GameObject* connectionScreen = nullptr;
  engine::GameObject* carControlCanvas = nullptr;
  engine::GameObject* duringPlayPointsDisplay = nullptr;
  engine::GameObject* car = nullptr;        // tagged "Car"
  engine::GameObject* camera = nullptr;     // tagged "MainCamera"
  engine::GameObject* level = nullptr;      // tagged "Level"
  engine::GameObject* sounds = nullptr;     // named and tagged "Sounds"
  engine::GameObject* webReader = nullptr;  // carries NewJSONReader (UpgradeSystem.WebReader)

  // Controls and texts that other subsystems wire or fill.
  engine::GameObject* duringPlayPointsText = nullptr;  // ui::Text inside duringPlayPointsDisplay, "0"
  engine::GameObject* backButton = nullptr;            // in-run back button
  engine::GameObject* backToMainMenuButton = nullptr;  // end screen; also GameManager.button_BackToMainMenu
  engine::GameObject* noThanksButton = nullptr;        // revive screen; also GameManager.button_DontRevive
  engine::GameObject* buttonRevive = nullptr;          // revive screen: starts the revive ad
  engine::GameObject* buttonTriple = nullptr;          // end screen: starts the triple ad
  engine::GameObject* boostButton = nullptr;           // in carControlCanvas
  engine::GameObject* boostLeftDuring = nullptr;       // ui::Text on the boost button
};

// Each subsystem's content; called by BuildMainScene.
void BuildServicesParts(SceneParts& parts);  // capture guard, consent, attribution, crash report, feed reader
void BuildAudioParts(SceneParts& parts);     // sound player, music, mute toggles
void BuildEconomyParts(SceneParts& parts);   // upgrade system, roster, garage, camera follow, road contents
void BuildAdsParts(SceneParts& parts);       // rewarded ads, banner, ad start-up

}  // namespace bm::content
