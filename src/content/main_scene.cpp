#include "content/main_scene.hpp"

#include <game_version.hpp>
#include <stdexcept>

#include "content/car_templates.hpp"
#include "content/interface_cues.hpp"
#include "content/palette.hpp"
#include "content/road_templates.hpp"
#include "content/road_tiles.hpp"
#include "content/scene_parts.hpp"
#include "content/ui_kit.hpp"
#include "game/game_manager.hpp"
#include "game/general_timer.hpp"
#include "game/network_check.hpp"
#include "platform/engine/collider.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/replay/replay_file.hpp"
#include "platform/ui/button_key.hpp"
#include "road/level_generator.hpp"
#include "road/marker_pulse_window.hpp"
#include "services/report_problem.hpp"
#include "vehicle/car_controller.hpp"

namespace bm::content {
namespace {

using ui_kit::Place;

using palette::kBoostOrange;
using palette::kButtonBlue;
using palette::kButtonGrey;
using palette::kCard;
using palette::kClear;
using palette::kDim;
using palette::kOffline;
using palette::kPlayGreen;
using palette::kShade;
using palette::kSoftText;

const glm::vec3 kCarStart{5.0f, 0.0f, 0.0f};
// The body's box, and the boost box reaching further ahead than a boosting car moves in one
// step (about 2.6 units), so a boosting car meets what lies ahead with the boost box first.
const glm::vec3 kBodySize{1.4f, 1.2f, 2.8f};
const glm::vec3 kBodyCenter{0.0f, 0.6f, 0.0f};
const glm::vec3 kBoostSize{2.0f, 1.4f, 3.4f};
const glm::vec3 kBoostCenter{0.0f, 0.7f, 2.7f};

// The scene's manager at the moment a control is pressed.
GameManager& Manager() { return engine::SharedInstance(GameManager::Instance); }

void Hide(engine::GameObject& o) { o.SetActive(false); }

void BuildConnectionScreen(engine::GameObject& canvas, SceneParts& parts) {
  auto& screen = ui_kit::MakeScreen(canvas, "ConnectionScreen", kOffline);
  ui_kit::MakeText(screen, "ConnectionName", "BRINDLEMOOR", Place{ui_kit::kTop, {0, -135}, {500, 76}}, 54.0f,
                   palette::kUiGold, true);
  auto& card = ui_kit::MakePanel(screen, "ConnectionCard", Place{ui_kit::kCenter, {0, 10}, {460, 420}}, kCard);
  card.GetComponent<ui::Image>()->cornerRadius = 28.0f;
  ui_kit::MakeText(card, "ConnectionTitle", "NO INTERNET CONNECTION", Place{ui_kit::kTop, {0, -90}, {400, 110}}, 40.0f,
                   palette::kUiText, true);
  ui_kit::MakeText(card, "ConnectionHint", "Connect your phone to the internet to play.",
                   Place{ui_kit::kCenter, {0, 10}, {380, 70}}, 24.0f, kSoftText);
  ui_kit::MakeButton(card, "ConnectionRetryButton", "RETRY", Place{ui_kit::kBottom, {0, 80}, {280, 90}}, kButtonBlue,
                     [] { Manager().GameIsNotConnected(); });
  parts.connectionScreen = &screen;
}

void BuildMenu(engine::GameObject& canvas, SceneParts& parts) {
  auto& menu = ui_kit::MakeScreen(canvas, "MainMenu", kClear);
  ui_kit::MakeText(menu, "MenuTitle", "BRINDLEMOOR", Place{ui_kit::kTop, {0, -135}, {500, 76}}, 54.0f, palette::kUiGold,
                   true);
  ui_kit::MakeButton(
      menu, "PlayButton", "PLAY", Place{ui_kit::kBottom, {0, 250}, {380, 130}}, kPlayGreen, [] { Manager().Play(); },
      64.0f);
  ui_kit::MakeButton(
      menu, "SettingsButton", "SETTINGS", Place{ui_kit::kTopRight, {-90, -60}, {150, 72}}, kButtonGrey,
      [] { Manager().OpenSettings(); }, 22.0f);
  Hide(menu);
  parts.mainMenu = &menu;
}

// A panel over the dimmed garage. The panel object fills the screen (its shade takes stray
// presses); the card is centred, so children placed from the centre sit on the card.
engine::GameObject& MakeModal(engine::GameObject& canvas, const std::string& name, glm::vec2 cardSize) {
  auto& modal = ui_kit::MakeScreen(canvas, name, kDim);
  auto& card = ui_kit::MakePanel(modal, name + "Card", Place{ui_kit::kCenter, {0, 0}, cardSize}, kCard);
  card.GetComponent<ui::Image>()->cornerRadius = 28.0f;
  return card;
}

void BuildSettings(engine::GameObject& canvas, SceneParts& parts) {
  auto& card = MakeModal(canvas, "Settings", {460, 800});
  auto& settings = *card.parent();
  ui_kit::MakeText(card, "SettingsTitle", "SETTINGS", Place{ui_kit::kTop, {0, -60}, {400, 70}}, 44.0f, palette::kUiText,
                   true);
  ui_kit::MakeButton(
      card, "SettingsTutorialButton", "HOW TO PLAY", Place{ui_kit::kBottom, {0, 190}, {320, 80}}, kButtonBlue,
      [] { Manager().ShowTutorialFromSettings(); }, 30.0f);
  // The newest run, the log and the device's answers in one file, and where it went.
  auto& reporter = card.AddComponent<ReportProblem>();
  auto& reportText =
      ui_kit::MakeText(card, "SettingsReportText", "", Place{ui_kit::kBottom, {0, 254}, {440, 28}}, 18.0f, kSoftText);
  reportText.SetTag(replay::kDeviceOutputTag);
  reportText.SetActive(false);
  reporter.reportText = &reportText;
  const engine::Ref<ReportProblem> report(&reporter);
  ui_kit::MakeButton(
      card, "ReportProblemButton", "REPORT A PROBLEM", Place{ui_kit::kBottom, {0, 320}, {320, 80}}, kButtonGrey,
      [report] { report->Send(); }, 26.0f);
  // No manager operation closes the panel; the control does it itself.
  const engine::ObjectRef panel = &settings;
  const engine::ObjectRef mainMenu = parts.mainMenu;
  ui_kit::MakeButton(
      card, "SettingsCloseButton", "CLOSE", Place{ui_kit::kBottom, {0, 80}, {320, 80}}, kButtonGrey,
      [panel, mainMenu] {
        panel->SetActive(false);
        mainMenu->SetActive(true);
      },
      30.0f);
  // Small, under the close control: what a player reads out when reporting a problem.
  ui_kit::MakeText(card, "SettingsVersion", "VERSION " + std::string(bm::kGameVersion),
                   Place{ui_kit::kBottom, {0, 22}, {320, 28}}, 18.0f, kSoftText);
  Hide(settings);
  parts.settings = &settings;
}

void BuildTutorial(engine::GameObject& canvas, SceneParts& parts) {
  auto& card = MakeModal(canvas, "Tutorial", {480, 660});
  auto& tutorial = *card.parent();
  ui_kit::MakeText(card, "TutorialTitle", "HOW TO PLAY", Place{ui_kit::kTop, {0, -60}, {420, 70}}, 44.0f,
                   palette::kUiText, true);
  // Without a touch screen the keys are what a player has at hand; the drag still works.
  const bool touch = engine::Screen::touch;
  const char* lines[] = {touch ? "DRAG LEFT AND RIGHT TO STEER" : "DRAG, OR HOLD \u2190 \u2192 OR A/D, TO STEER",
                         "SMASH PROPS FOR GOLD", "RARE PROPS PAY MORE", "AVOID OBSTACLES AND ROADBLOCKS",
                         touch ? "TAP BOOST TO SMASH THROUGH THEM" : "SPACE OR \u2191 BOOSTS THROUGH THEM"};
  // Numbered steps: a gold badge, the line beside it.
  float y = 160.0f;
  int n = 0;
  for (const char* line : lines) {
    const std::string number = std::to_string(++n);
    auto& badge =
        ui_kit::MakePanel(card, "TutorialStep" + number, Place{ui_kit::kCenter, {-180, y}, {46, 46}}, palette::kUiGold);
    badge.GetComponent<ui::Image>()->cornerRadius = 23.0f;
    ui_kit::MakeText(badge, "TutorialStepNumber" + number, number, Place{ui_kit::kCenter, {0, 0}, {46, 46}}, 26.0f,
                     kCard, true);
    auto& text = ui_kit::MakeText(card, "TutorialLine" + number, line, Place{ui_kit::kCenter, {38, y}, {350, 62}},
                                  22.0f, palette::kUiText, true);
    text.GetComponent<ui::Text>()->align = ui::Align::Left;
    y -= 74.0f;
  }
  ui_kit::MakeButton(
      card, "TutorialCloseButton", "GOT IT", Place{ui_kit::kBottom, {0, 80}, {300, 84}}, kPlayGreen,
      [] { Manager().CloseTutorial(); }, 32.0f);
  Hide(tutorial);
  parts.tutorial = &tutorial;
}

void BuildRunHud(engine::GameObject& canvas, SceneParts& parts) {
  auto& points =
      ui_kit::MakePanel(canvas, "DuringPlayPointsDisplay", Place{ui_kit::kTop, {0, -62}, {230, 72}}, palette::kUiPanel);
  points.GetComponent<ui::Image>()->cornerRadius = 36.0f;
  auto& coin =
      ui_kit::MakePanel(points, "DuringPlayPointsIcon", Place{{0.0f, 0.5f}, {36, 0}, {50, 50}}, glm::vec4(1.0f));
  coin.GetComponent<ui::Image>()->sprite = "Icon_Gold";
  parts.duringPlayPointsText = &ui_kit::MakeText(
      points, "DuringPlayPointsText", "0", Place{ui_kit::kCenter, {22, 0}, {160, 66}}, 44.0f, palette::kUiGold, true);
  parts.duringPlayPointsText->GetComponent<ui::Text>()->countUp = true;  // Gold earned pops and counts up
  Hide(points);
  parts.duringPlayPointsDisplay = &points;

  auto& back = ui_kit::MakeButton(
      canvas, "backButton", "BACK", Place{ui_kit::kTopLeft, {72, -62}, {116, 72}}, kButtonGrey,
      [] { Manager().BackToMain(); }, 24.0f);
  Hide(back);
  parts.backButton = &back;
}

void BuildControls(engine::GameObject& canvas, SceneParts& parts, CarController& controller) {
  const engine::Ref<CarController> car(&controller);
  // Drag anywhere to steer; the overlay itself only carries the boost control.
  auto& controls = ui_kit::MakeScreen(canvas, "CarControlCanvas", kClear);
  // Above the banner's strip at the bottom.
  auto& hint = ui_kit::MakeText(controls, "SteerHint", "DRAG TO STEER", Place{ui_kit::kBottom, {-70, 116}, {300, 40}},
                                22.0f, palette::kUiText, true);
  hint.GetComponent<ui::Text>()->outline = true;  // readable over the grey road
  hint.AddComponent<SteerHintFade>();
  auto& boost = ui_kit::MakeButton(
      controls, "boostButton", "BOOST", Place{ui_kit::kBottomRight, {-104, 250}, {156, 156}}, kBoostOrange,
      [car] { car->ActivateBoost(); }, 32.0f);
  boost.GetComponent<ui::Image>()->cornerRadius = 78.0f;
  auto& badge =
      ui_kit::MakePanel(boost, "BoostCountBadge", Place{ui_kit::kTopRight, {-18, -18}, {56, 56}}, palette::kUiPanel);
  badge.GetComponent<ui::Image>()->cornerRadius = 28.0f;
  parts.boostLeftDuring = &ui_kit::MakeText(badge, "boostLeftDuring", "0", Place{ui_kit::kCenter, {0, 0}, {56, 56}},
                                            28.0f, palette::kUiGold, true);
  Hide(controls);
  parts.boostButton = &boost;
  parts.carControlCanvas = &controls;
  controller.controlCanvas = &controls;
  controller.boostButton = boost.GetComponent<ui::Button>();
  controller.boostLeftDuring = parts.boostLeftDuring->GetComponent<ui::Text>();
}

void BuildEndScreen(engine::GameObject& canvas, SceneParts& parts) {
  auto& end = ui_kit::MakeScreen(canvas, "EndPlayScreen", kShade);
  ui_kit::MakeText(end, "EndPlayTitle", "RUN OVER", Place{ui_kit::kTop, {0, -170}, {480, 90}}, 60.0f, palette::kUiGold,
                   true);
  // The card under the run's figures, which the upgrade system's texts fill.
  auto& card = ui_kit::MakePanel(end, "EndPlayCard", Place{ui_kit::kCenter, {0, 92}, {400, 330}}, kCard);
  card.GetComponent<ui::Image>()->cornerRadius = 28.0f;
  auto& triple = ui_kit::MakeButton(end, "button_Triple", "\u25B6 TRIPLE POINTS",
                                    Place{ui_kit::kBottom, {0, 350}, {380, 110}}, kPlayGreen, nullptr, 36.0f);
  Hide(triple);
  auto& back = ui_kit::MakeButton(
      end, "backToMainMenuButton", "MAIN MENU", Place{ui_kit::kBottom, {0, 218}, {320, 90}}, kButtonBlue,
      [] { Manager().BackToMain(); }, 32.0f);
  Hide(back);
  Hide(end);
  parts.buttonTriple = &triple;
  parts.backToMainMenuButton = &back;
  parts.endPlayScreen = &end;
}

void BuildReviveScreen(engine::GameObject& canvas, SceneParts& parts) {
  auto& revive = ui_kit::MakeScreen(canvas, "ReviveScreen", kShade);
  ui_kit::MakeText(revive, "ReviveTitle", "REVIVE?", Place{ui_kit::kCenter, {0, 200}, {460, 90}}, 64.0f,
                   palette::kUiGold, true);
  ui_kit::MakeText(revive, "ReviveHint", "Watch a video to keep driving", Place{ui_kit::kCenter, {0, 120}, {460, 50}},
                   26.0f, palette::kUiText);
  auto& watch = ui_kit::MakeButton(revive, "button_Revive", "REVIVE", Place{ui_kit::kCenter, {0, -20}, {340, 120}},
                                   kPlayGreen, nullptr, 44.0f);
  auto& decline = ui_kit::MakeButton(
      revive, "noThanksButton", "NO THANKS", Place{ui_kit::kCenter, {0, -170}, {280, 76}}, kButtonGrey,
      [] { Manager().EndPlay(); }, 26.0f);
  Hide(decline);
  Hide(revive);
  parts.buttonRevive = &watch;
  parts.noThanksButton = &decline;
  parts.reviveScreen = &revive;
}

engine::GameObject& BuildCamera(engine::Scene& scene) {
  auto& camera = scene.CreateObject("Main Camera");
  camera.SetTag("MainCamera");
  camera.AddComponent<engine::Camera>();
  camera.AddComponent<BoostLook>();
  camera.transform().SetPosition({5.0f, 4.0f, -8.0f});
  camera.transform().SetRotation(engine::Euler(18.0f, 0.0f, 0.0f));
  return camera;
}

CarController& BuildCar(engine::Scene& scene, SceneParts& parts) {
  auto& car = scene.CreateObject("Car");
  car.SetTag("Car");
  // Hidden until the road exists: its creation hook reads where the road ends.
  car.SetActive(false);
  car.transform().SetPosition(kCarStart);
  car.AddComponent<engine::Rigidbody>();
  engine::Collider::AddBox(car, kBodySize, kBodyCenter);
  auto& boostBox = scene.CreateObject("BoostCollider", &car);
  boostBox.SetTag("BoostCollider");
  boostBox.transform().SetLocalPosition(glm::vec3(0.0f));
  engine::Collider::AddBox(boostBox, kBoostSize, kBoostCenter);
  // Sparks streaming behind the car while the boost lasts (drawn only).
  auto& trail = boostBox.AddComponent<engine::ParticleRenderer>();
  trail.loop = true;
  trail.count = 36;
  trail.speed = 26.0f;
  trail.lifetime = 0.35f;
  trail.gravity = 0.0f;
  trail.direction = {0.0f, 0.08f, -1.0f};
  trail.spread = 0.22f;
  trail.size = 0.3f;
  trail.colors = {palette::kUiGold, {1.0f, 0.55f, 0.15f, 1.0f}, {1.0f, 0.95f, 0.7f, 1.0f}};
  boostBox.SetActive(false);

  auto& controller = car.AddComponent<CarController>();
  controller.boostColliderObj = &boostBox;
  controller.playCar = CarTemplates();
  controller.carShatterEffect = CarShatterEffectTemplate();
  controller.onEarnedDisplayObject = PointsLabelTemplate();
  if (controller.playCar.empty()) throw std::logic_error("CarController.playCar is empty");
  parts.car = &car;
  return controller;
}

void BuildLevel(engine::Scene& scene, SceneParts& parts) {
  auto& level = scene.CreateObject("Level");
  level.SetTag("Level");
  auto& generator = level.AddComponent<LevelGenerator>();
  generator.startingTiles = StartTiles();
  generator.propTiles = PropTiles();
  generator.blockerTiles = BlockerTiles();
  generator.endingTiles = EndTiles();
  generator.car = parts.car;
  generator.carControlCanvas = parts.carControlCanvas;
  level.AddComponent<MarkerPulseWindow>();
  // A list that cannot serve every variant is a fault of the scene, shown when it is built.
  generator.CheckTemplates();
  level.SetActive(false);
  parts.level = &level;
}

void AddButtonKey(engine::GameObject& canvas, std::string key, std::initializer_list<const char*> names) {
  auto& shortcut = canvas.AddComponent<ui::ButtonKey>();
  shortcut.key = std::move(key);
  for (const char* name : names) {
    engine::GameObject* o = canvas.scene().FindByName(name);
    if (!o || !o->GetComponent<ui::Button>()) throw std::logic_error(std::string("no button ") + name);
    shortcut.buttons.emplace_back(o->GetComponent<ui::Button>());
  }
}

void WireManager(GameManager& gm, const SceneParts& parts) {
  gm.level = parts.level;
  gm.mainMenu = parts.mainMenu;
  gm.endPlayScreen = parts.endPlayScreen;
  gm.backButton = parts.backButton;
  gm.duringPlayPointsDisplay = parts.duringPlayPointsDisplay;
  gm.backToMainMenuButton = parts.backToMainMenuButton;
  gm.cam = parts.camera;
  gm.carControlCanvas = parts.carControlCanvas;
  gm.garage = parts.garage;
  gm.settings = parts.settings;
  gm.tutorial = parts.tutorial;
  gm.noThanksButton = parts.noThanksButton;
  gm.reviveScreen = parts.reviveScreen;
  gm.connectionScreen = parts.connectionScreen;
  gm.button_Revive = parts.buttonRevive;
  // Each pair is one object: the decline control shows 2 s after the offer, and a back-to-menu
  // control is available again after the triple reward.
  gm.button_DontRevive = parts.noThanksButton;
  gm.button_Triple = parts.buttonTriple;
  gm.button_BackToMainMenu = parts.backToMainMenuButton;
}

}  // namespace

void BuildMainScene(engine::Scene& scene) {
  SceneParts parts;
  parts.scene = &scene;
  parts.camera = &BuildCamera(scene);
  CarController& car = BuildCar(scene, parts);

  // Canvas children are drawn in order: the connection screen lies on top of everything.
  auto& canvas = ui_kit::MakeCanvas(scene, "Canvas");
  parts.canvas = &canvas;
  BuildRunHud(canvas, parts);
  BuildControls(canvas, parts, car);
  BuildMenu(canvas, parts);
  BuildSettings(canvas, parts);
  BuildTutorial(canvas, parts);
  BuildEndScreen(canvas, parts);
  BuildReviveScreen(canvas, parts);
  BuildConnectionScreen(canvas, parts);

  auto& garage = scene.CreateObject("Garage");
  garage.SetActive(false);
  parts.garage = &garage;
  BuildLevel(scene, parts);

  BuildServicesParts(parts);
  BuildAudioParts(parts);
  auto& gm = scene.CreateObject("GameManager");
  gm.SetTag("GM");
  parts.gm = &gm;
  WireManager(gm.AddComponent<GameManager>(), parts);
  gm.AddComponent<GeneralTimer>();
  BuildEconomyParts(parts);
  BuildAdsParts(parts);
  // The back key leaves a run or closes the panel that is open; Enter presses the main button of
  // what is on top (the boost button last, so that a gamepad's one button also boosts).
  AddButtonKey(canvas, "escape", {"SettingsCloseButton", "TutorialCloseButton", "backButton", "backToMainMenuButton"});
  AddButtonKey(canvas, "return",
               {"ConnectionRetryButton", "TutorialCloseButton", "SettingsCloseButton", "button_Revive", "button_Triple",
                "backToMainMenuButton", "PlayButton", "boostButton"});
  // Last: its first check at creation may reveal the menu, which needs everything above.
  gm.AddComponent<NetworkCheck>();
}

}  // namespace bm::content
