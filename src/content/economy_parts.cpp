/*
 * Adds the Gold, upgrade and garage parts to a scene whose camera, car, screens and canvas already
 * exist. BuildEconomyParts puts one UpgradeSystem on the manager object and passes it to the
 * helpers, which build labels, buttons and panels and store references to them in its fields.
 * Control comes back the other way: button presses call its methods through a captured handle,
 * while the PriceCue and GoldTotalText components are given a reference to it. The helpers only
 * lay out the interface; purchases are left to UpgradeSystem.
 */
#include <string>

#include "content/car_templates.hpp"
#include "content/interface_cues.hpp"
#include "content/palette.hpp"
#include "content/road_templates.hpp"
#include "content/scene_parts.hpp"
#include "content/ui_kit.hpp"
#include "game/camera_follow_script.hpp"
#include "game/garage_script.hpp"
#include "platform/engine/scene.hpp"
#include "progression/upgrade_system.hpp"
#include "vehicle/rarity_effects_spawner.hpp"

namespace bm::content {
namespace {

using ui_kit::Place;
namespace pal = palette;

using pal::kAlert;
using pal::kBrowseGrey;
using pal::kMuted;
// Where the camera sits relative to the car: behind and above it.
const glm::vec3 kCameraOffset{0.0f, 4.0f, -8.0f};

engine::GameObject& Label(engine::GameObject& parent, std::string name, std::string text, const Place& place,
                          float size, glm::vec4 color = pal::kUiText, bool bold = false) {
  return ui_kit::MakeText(parent, std::move(name), std::move(text), place, size, color, bold);
}

// Makes a white panel and then sets the sprite on the ui::Image that MakePanel put on it, so it
// relies on that component being there.
engine::GameObject& Icon(engine::GameObject& parent, std::string name, std::string sprite, const Place& place) {
  engine::GameObject& icon = ui_kit::MakePanel(parent, std::move(name), place, glm::vec4(1.0f));
  icon.GetComponent<ui::Image>()->sprite = std::move(sprite);
  return icon;
}

// ButtonLabel gives the text component, but the UpgradeSystem fields and PriceCue refer to
// objects, hence the step to its game object.
engine::GameObject& LabelOf(engine::GameObject& button) { return ui_kit::ButtonLabel(button).gameObject(); }

// One upgrade card of the menu: its title, its level, and a buy button whose label is the price.
void UpgradeCard(engine::GameObject& menu, const std::string& key, const std::string& title, float x,
                 engine::ObjectRef& levelText, engine::ObjectRef& costText, UpgradeSystem* upgrades,
                 std::function<void()> buy) {
  auto& card = ui_kit::MakePanel(menu, key + "Card", Place{ui_kit::kCenter, {x, 224}, {240, 176}}, pal::kUiPanel);
  Label(card, key + "Title", title, Place{ui_kit::kTop, {0, -24}, {220, 32}}, 24.0f, kMuted, true);
  levelText =
      &Label(card, key + "LevelText", "", Place{ui_kit::kCenter, {0, 16}, {220, 44}}, 40.0f, pal::kUiText, true);
  auto& button = ui_kit::MakeButton(card, "buy" + key + "Button", "", Place{ui_kit::kBottom, {0, 44}, {200, 72}},
                                    pal::kPlayGreen, std::move(buy), 26.0f);
  // costText refers to a field of UpgradeSystem, so this assignment hands the label to the system.
  // The cue below reads the same reference and has to come after it.
  costText = &LabelOf(button);
  auto& cue = button.AddComponent<PriceCue>();
  cue.priceLabel = costText;
  cue.upgrades = upgrades;
}

void BuildMenuTexts(engine::GameObject& menu, UpgradeSystem& upgrades) {
  // The press handlers outlive this function, so they copy this handle instead of capturing a
  // local by reference.
  const engine::Ref<UpgradeSystem> u(&upgrades);
  auto& gold = ui_kit::MakePanel(menu, "GoldPanel", Place{ui_kit::kTopLeft, {130, -60}, {230, 64}}, pal::kUiPanel);
  Icon(gold, "GoldIcon", "Icon_Gold", Place{ui_kit::kCenter, {-80, 0}, {44, 44}});
  upgrades.totalPointsText =
      &Label(gold, "totalPointsText", "", Place{ui_kit::kCenter, {24, 0}, {160, 56}}, 32.0f, pal::kUiGold, true);
  upgrades.totalPointsText->GetComponent<ui::Text>()->countUp = true;
  // Cards 240 wide at x -130 and 130 span -250 to -10 and 10 to 250, which leaves a gap of 20; a
  // wider card needs new x values.
  UpgradeCard(menu, "Boost", "BOOSTS", -130.0f, upgrades.boostLevelText, upgrades.boostCostText, &upgrades,
              [u] { u->BuyBoostLevel(); });
  UpgradeCard(menu, "Distance", "FUEL", 130.0f, upgrades.distanceLevelText, upgrades.distanceCostText, &upgrades,
              [u] { u->BuyDistanceLevel(); });
}

// The roster controls around the showcase car, which stands just above the play button.
void BuildGarageControls(engine::GameObject& menu, UpgradeSystem& upgrades) {
  const engine::Ref<UpgradeSystem> u(&upgrades);
  upgrades.carNameText =
      &Label(menu, "carNameText", "", Place{ui_kit::kCenter, {0, 30}, {510, 44}}, 32.0f, pal::kUiText, true);
  upgrades.previousCarButton = &ui_kit::MakeButton(
      menu, "previousCarButton", "<", Place{ui_kit::kCenter, {-210, -70}, {80, 80}}, kBrowseGrey,
      [u] { u->ShowPreviousCar(); }, 44.0f);
  upgrades.nextCarButton = &ui_kit::MakeButton(
      menu, "nextCarButton", ">", Place{ui_kit::kCenter, {210, -70}, {80, 80}}, kBrowseGrey, [u] { u->ShowNextCar(); },
      44.0f);

  // Shares the showcase car's spot between the two arrow buttons. It starts hidden, and
  // UpgradeSystem keeps the reference needed to show it.
  auto& lock = Icon(menu, "carLockIcon", "Icon_Lock", Place{ui_kit::kCenter, {0, -70}, {112, 112}});
  lock.SetActive(false);
  upgrades.carLockIcon = &lock;

  // The price (x -180 to 0) and the BUY button (20 to 180) sit side by side at height 92. The
  // minimum-unlock panel, 460 wide at the same height, covers both, so it must not be shown
  // together with them. All three start hidden.
  auto& price = ui_kit::MakePanel(menu, "carCostDisplay", Place{ui_kit::kCenter, {-90, 92}, {180, 56}}, pal::kUiPanel);
  Icon(price, "CarCostIcon", "Icon_Gold", Place{ui_kit::kCenter, {-62, 0}, {36, 36}});
  upgrades.carCostText =
      &Label(price, "carCostText", "", Place{ui_kit::kCenter, {18, 0}, {130, 50}}, 28.0f, pal::kUiGold, true);
  // Here the cue sits on the price panel, not on the BUY button beside it; on the upgrade cards it
  // sits on the buy button itself.
  auto& carCue = price.AddComponent<PriceCue>();
  carCue.priceLabel = upgrades.carCostText;
  carCue.upgrades = &upgrades;
  price.SetActive(false);
  upgrades.carCostDisplay = &price;

  auto& buy = ui_kit::MakeButton(
      menu, "buyCarButton", "BUY", Place{ui_kit::kCenter, {100, 92}, {160, 72}}, pal::kPlayGreen,
      [u] { u->BuyNewCar(); }, 30.0f);
  buy.SetActive(false);
  upgrades.buyCarButton = &buy;

  auto& minimum =
      ui_kit::MakePanel(menu, "minCarUnlockSetObj", Place{ui_kit::kCenter, {0, 92}, {460, 56}}, pal::kUiPanel);
  upgrades.minCarUnlockSetText =
      &Label(minimum, "minCarUnlockSetText", "", Place{ui_kit::kCenter, {0, 0}, {440, 50}}, 19.0f, pal::kUiText, true);
  minimum.SetActive(false);
  upgrades.minCarUnlockSetObj = &minimum;
}

void BuildEndTexts(engine::GameObject& end, UpgradeSystem& upgrades) {
  struct Row {
    const char* title;
    const char* name;
    float y;
    engine::ObjectRef* field;
  };
  // Each row points at the UpgradeSystem field that the loop fills with the figure's label. Rows
  // are 100 apart with the title 34 above its figure: POINTS has its figure at 170 and its title
  // at 204. The lowest figure, at -30, still lies on the end card, which reaches down to -73.
  const Row rows[] = {{"POINTS", "totalGoldText", 170.0f, &upgrades.totalGoldText},
                      {"BEST", "highestScoreText", 70.0f, &upgrades.highestScoreText},
                      {"SMASHED", "objectsSmashedText", -30.0f, &upgrades.objectsSmashedText}};
  for (const Row& row : rows) {
    Label(end, std::string(row.name) + "Title", row.title, Place{ui_kit::kCenter, {0, row.y + 34}, {400, 30}}, 22.0f,
          kMuted);
    *row.field = &Label(end, row.name, "0", Place{ui_kit::kCenter, {0, row.y}, {400, 50}}, 44.0f, pal::kUiGold, true);
    (*row.field)->GetComponent<ui::Text>()->countUp = true;
  }
  // The Gold in all, where the menu shows it: what the run (and a tripling) brought it to.
  auto& gold = ui_kit::MakePanel(end, "EndGoldPanel", Place{ui_kit::kTopLeft, {130, -60}, {230, 64}}, pal::kUiPanel);
  Icon(gold, "EndGoldIcon", "Icon_Gold", Place{ui_kit::kCenter, {-80, 0}, {44, 44}});
  auto& total = Label(gold, "endGoldText", "", Place{ui_kit::kCenter, {24, 0}, {160, 56}}, 32.0f, pal::kUiGold, true);
  total.GetComponent<ui::Text>()->countUp = true;
  // This label is stored in no UpgradeSystem field; the component keeps its text current.
  total.AddComponent<GoldTotalText>().upgrades = &upgrades;
}

// A child of the canvas, not of one screen, so hiding the menu or the end screen does not hide the
// alert. It covers heights 96 to 160 from the bottom, under the main menu button, which starts at
// 173, and the play button, which starts at 185.
void BuildAlert(engine::GameObject& canvas, UpgradeSystem& upgrades) {
  // Low, between the banner and the play or menu button: over no title and no price.
  auto& alert = ui_kit::MakePanel(canvas, "alertPP", Place{ui_kit::kBottom, {0, 128}, {480, 64}}, kAlert);
  upgrades.alertPPText =
      &Label(alert, "alertPPText", "", Place{ui_kit::kCenter, {0, 0}, {460, 58}}, 24.0f, pal::kUiText, true);
  alert.SetActive(false);
  upgrades.alertPP = &alert;
}

void BuildRarityEffects(engine::Scene& scene) {
  auto& vfx = scene.CreateObject("VFX");
  vfx.SetTag("VFX");
  vfx.AddComponent<RarityEffectsSpawner>().rarityEffect = RarityMarkerTemplates();
}

}  // namespace

// Call this once the screens, car, garage and manager object are in parts: most of these pointers
// are dereferenced without a check, and only duringPlayPointsText is tested for null.
void BuildEconomyParts(SceneParts& parts) {
  engine::Scene& scene = *parts.scene;
  BuildRarityEffects(scene);

  auto& follow = parts.camera->AddComponent<CameraFollowScript>();
  follow.target = parts.car;
  // Added to the car's start at (5, 0, 0), the offset gives (5, 4, -8), the position BuildCamera
  // sets, so change the two together.
  follow.locationOffset = kCameraOffset;

  // The same list that CarController.playCar receives, so an index means the same car in the
  // garage and on the road.
  parts.garage->AddComponent<GarageScript>().cars = CarTemplates();

  auto& upgrades = parts.gm->AddComponent<UpgradeSystem>();
  upgrades.car = parts.car;
  upgrades.garage = parts.garage;
  upgrades.sounds = parts.sounds;
  // The feed reader's object, when the services content has made it.
  upgrades.WebReader = scene.FindByName("WebReader");
  BuildMenuTexts(*parts.mainMenu, upgrades);
  BuildGarageControls(*parts.mainMenu, upgrades);
  BuildEndTexts(*parts.endPlayScreen, upgrades);
  BuildAlert(*parts.canvas, upgrades);
  // The run display normally brings its own points label, which is reused here so that the figure
  // is not drawn twice. Only without one is a label made, and duringPlayPointsDisplay must then
  // exist to hold it.
  if (parts.duringPlayPointsText) {
    upgrades.duringPlayText = parts.duringPlayPointsText;
  } else {
    upgrades.duringPlayText = &Label(*parts.duringPlayPointsDisplay, "duringPlayText", "0",
                                     Place{ui_kit::kCenter, {0, 0}, {240, 70}}, 44.0f, pal::kUiGold, true);
  }
}

}  // namespace bm::content
