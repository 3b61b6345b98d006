/*
 * Stands up a whole run, from the menu through road layout to the revive and end screens, and lets
 * a test step it and inspect what happened. The constructor resets process-wide state and saves a
 * record made from the options before loading the scene, so components start from known values.
 * Build creates and wires the objects, and the accessors then find them again by name or tag
 * instead of keeping pointers. Tiles report themselves through TileProbe into the placed list,
 * which shows the road as it was generated. ManagerFields and Target serve both Build and Visible,
 * so the names a test reads match the objects that were built.
 */
#pragma once
// A small scene with everything the run's components reach: the "GM" object with the manager,
// the countdown and the gate, every screen and button at its initial visibility, the sound player,
// the camera follow, the garage, the hidden car and the hidden "Level" with probe tiles that
// record what the generator placed. Frames and steps are driven by hand.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/rewarded.hpp"
#include "audio/music_player_script.hpp"
#include "game/camera_follow_script.hpp"
#include "game/game_manager.hpp"
#include "game/garage_script.hpp"
#include "game/general_timer.hpp"
#include "game/network_check.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/engine/collider.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/engine/scene.hpp"
#include "platform/net/reachability.hpp"
#include "platform/sdk/ad_network.hpp"
#include "platform/storage/data_folder.hpp"
#include "platform/ui/widgets.hpp"
#include "progression/upgrade_system.hpp"
#include "road/level_generator.hpp"
#include "save/save_system.hpp"
#include "services/cmp_manager.hpp"
#include "services/prevent_screen_capture.hpp"
#include "support/temp_folder.hpp"
#include "vehicle/car_controller.hpp"

namespace bm::test {

// The numeric value becomes part of the tile prefab's name: Blocker is 2, so its variant 1 is
// "Tile2.1".
enum class Role { Start, Prop, Blocker, End };

// What one tile saw while it was being created.
struct PlacedTile {
  Role role;
  int variant;
  float z;
  // Holds -1 when no "Level" object was found at that moment.
  int propSet;  // the generator's SendInstantiatedSet() during the tile's creation
};

// Sits on every probe tile; records the tile at its creation, nested in the generator's pass.
class TileProbe : public engine::Component {
  BM_COMPONENT(TileProbe)
 public:
  // The log is borrowed, not owned. It points at RunWorld's placed list, which has to outlive
  // every tile that may still be created.
  TileProbe(Role role, int variant, std::vector<PlacedTile>* log) : role_(role), variant_(variant), log_(log) {}
  // Reads the position at creation, so moving the tile later does not change the record. Entries
  // follow creation order, which need not be the order of z.
  void Awake() override {
    auto* level = scene().FindWithTag("Level");
    const int set = level ? level->GetComponent<LevelGenerator>()->SendInstantiatedSet() : -1;
    log_->push_back({role_, variant_, transform().position().z, set});
  }

 private:
  Role role_;
  int variant_;
  std::vector<PlacedTile>* log_;
};

// The levels, points and launch flag go into the save record; online, seed and variants shape the
// surroundings. A variants value of 3 gives three tiles for each of the four roles, 12 prefabs in
// all, and 0 leaves the lists empty.
struct WorldOptions {
  bool online = true;
  int32_t distanceLevel = 50;
  int32_t boostLevel = 3;
  int variants = 3;
  uint64_t seed = 7;
  bool firstLaunch = false;
  int32_t totalPoints = 0;
};

// The names of GameManager's references, in the order of its field table.
inline const std::vector<std::string>& ManagerFields() {
  // Built once on first use and returned by reference. The order also decides the order of names
  // in Visible(), and a name added here makes Build create an object for it unless it is skipped
  // there.
  static const std::vector<std::string> names = {"level",
                                                 "mainMenu",
                                                 "endPlayScreen",
                                                 "backButton",
                                                 "duringPlayPointsDisplay",
                                                 "backToMainMenuButton",
                                                 "cam",
                                                 "carControlCanvas",
                                                 "garage",
                                                 "settings",
                                                 "tutorial",
                                                 "noThanksButton",
                                                 "reviveScreen",
                                                 "connectionScreen",
                                                 "button_Revive",
                                                 "button_DontRevive",
                                                 "button_Triple",
                                                 "button_BackToMainMenu"};
  return names;
}

// Lookups are repeated on each call, so the accessors keep working after a scene reload, while a
// reference obtained before the reload does not.
class RunWorld {
 public:
  explicit RunWorld(WorldOptions options = {}) : options_(options) {
    // A new process on a fresh device: no ad loaded, ads answer at once.
    engine::ProcessValues::ResetAll();
    sdk::LocalAdNetwork::Instance().ResetDevice();
    // Set after the device reset so that the reset cannot replace it. With no latency,
    // LoadReviveAd gets by with a few frames.
    sdk::LocalAdNetwork::Instance().SetLatency(0.0);
    // folder_ is declared last in the class but is already constructed when this body runs. The
    // folder must be in use before the record is saved.
    storage::DataFolder::Use(folder_.path());
    SaveData record;
    record.distanceLevel = options.distanceLevel;
    record.boostLevel = options.boostLevel;
    // Build supplies three car bodies, so this selection stays within the list.
    record.currentCar = 2;
    record.firstGameLaunch = options.firstLaunch;
    record.totalPoints = options.totalPoints;
    // Has to precede scene.Load(), since components read the record as they start.
    SaveSystem::Save(record);
    // In force before the scene loads, so the gate's start-up check already sees the chosen state.
    net::Reachability::Override(options.online);
    // Seeded before loading, so random draws made during start-up are repeatable as well.
    engine::Random::Shared().Seed(options.seed);
    log::ClearCaptured();
    scene.SetBuilder([this](engine::Scene& s) { Build(s); });
    scene.Load();
  }
  // Clears the scene while placed, options_ and folder_ still exist. They are declared after scene
  // and so are destroyed before it; without this call, objects would be torn down with those
  // members already gone. The override is process-wide and would otherwise carry over into the
  // next test.
  ~RunWorld() {
    scene.Clear();
    net::Reachability::Override(std::nullopt);
  }

  engine::Scene scene;
  // Grows with each tile created and is not emptied between runs or reloads; a test that compares
  // two runs clears it in between.
  std::vector<PlacedTile> placed;

  GameManager& gm() { return *Gm().GetComponent<GameManager>(); }
  GeneralTimer& timer() { return *Gm().GetComponent<GeneralTimer>(); }
  UpgradeSystem& upgrades() { return *Gm().GetComponent<UpgradeSystem>(); }
  NetworkCheck& gate() { return *Gm().GetComponent<NetworkCheck>(); }
  CarController& car() { return *Obj("Car").GetComponent<CarController>(); }
  LevelGenerator& generator() { return *Obj("level").GetComponent<LevelGenerator>(); }
  CameraFollowScript& follow() { return *Obj("cam").GetComponent<CameraFollowScript>(); }
  MusicPlayerScript& sounds() { return *Obj("Sounds").GetComponent<MusicPlayerScript>(); }

  // Passing true takes in hidden objects, which is what lets Shown answer false for one instead of
  // throwing. A missing name throws, so a misspelt one fails at the lookup.
  engine::GameObject& Obj(const std::string& name) {
    engine::GameObject* o = scene.FindByName(name, true);
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
  }
  // Looks at the object's own flag and ignores its parents, so a button inside a hidden screen can
  // still count as shown.
  bool Shown(const std::string& name) { return Obj(name).activeSelf(); }

  // The names of the manager's references whose objects are shown.
  std::vector<std::string> Visible() {
    // Right after Build, before any component changes a flag, this gives cam, connectionScreen,
    // button_Revive and button_Triple. An object shared by two fields is listed under both names
    // when shown.
    std::vector<std::string> out;
    for (const auto& name : ManagerFields()) {
      if (Shown(Target(name))) out.push_back(name);
    }
    return out;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.RunFrame(1.0f / 60.0f);
  }
  void Steps(int64_t n) {
    // Counts on the scene's own step counter instead of assuming one step per frame. The target is
    // fixed up front, and n of zero or less runs no frame.
    const int64_t target = scene.time().stepCount + n;
    while (scene.time().stepCount < target) scene.RunFrame(1.0f / 60.0f);
  }
  // Starts the ad SDK and loads a revive ad, as the ad start-up would once online.
  void LoadReviveAd() {
    // Runs four frames in all, two for the initialisation and two for the loads, so the scene's
    // clock moves on by about 0.07 seconds. Initialisation is skipped if already done, which
    // allows repeated calls. Both ad units are requested, but just the revive ad is checked at the
    // end.
    auto& ads = sdk::LocalAdNetwork::Instance();
    ads.SetFill(true);
    if (!ads.IsInitialized()) ads.InitializeSdk();
    Frames(2);
    ads.LoadRewardedAd(Rewarded::reviveAdUnit);
    ads.LoadRewardedAd(Rewarded::tripleAdUnit);
    Frames(2);
    if (!ads.IsRewardedAdReady(Rewarded::reviveAdUnit)) throw std::runtime_error("no revive ad loaded");
  }
  // Play, then the frame in which the road is laid out and the car starts.
  void StartRun() {
    // Play alone does not lay out the road; the frame after it does, so placed is ready to read
    // once this returns.
    gm().Play();
    Frames(1);
  }

  // The object a manager field refers to in this scene (the two button pairs share objects).
  static std::string Target(const std::string& field) {
    // Without this mapping, Build would create a second object for each shared button, and Visible
    // would look at one the manager never touches.
    if (field == "button_DontRevive") return "noThanksButton";
    if (field == "button_BackToMainMenu") return "backToMainMenuButton";
    return field;
  }

 private:
  engine::GameObject& Gm() {
    engine::GameObject* o = scene.FindWithTag("GM");
    if (!o) throw std::runtime_error("no GM");
    return *o;
  }

  // The creation hook captures this, so the prefab must not be used after this RunWorld is gone.
  // It runs for each tile made from the prefab and passes on the role and variant fixed here.
  engine::PrefabRef Tile(Role role, int variant) {
    return engine::MakePrefab(
        "Tile" + std::to_string(static_cast<int>(role)) + "." + std::to_string(variant), "",
        [this, role, variant](engine::GameObject& root) { root.AddComponent<TileProbe>(role, variant, &placed); });
  }
  std::vector<engine::PrefabRef> Tiles(Role role) {
    std::vector<engine::PrefabRef> out;
    for (int v = 0; v < options_.variants; ++v) out.push_back(Tile(role, v));
    return out;
  }

  // Adds a further source to the same object at each call, so one object can carry a separate
  // source for each sound.
  engine::Ref<audio::AudioSource> Source(engine::GameObject& o) { return &o.AddComponent<audio::AudioSource>(); }

  engine::GameObject& Make(engine::Scene& s, const std::string& name, bool shown,
                           engine::GameObject* parent = nullptr) {
    // The flag is set before the caller adds components, so those of a hidden object are attached
    // while it is already inactive.
    auto& o = s.CreateObject(name, parent);
    o.SetActive(shown);
    return o;
  }

  void Build(engine::Scene& s) {
    // The shared instances the gate's start-up check uses, registered before it runs.
    Make(s, "PreventScreenCapture", true).AddComponent<PreventScreenCapture>();
    Make(s, "CMPManager", true).AddComponent<CMPManager>();
    // Screens and buttons, at the initial visibility the lifecycle relies on.
    std::map<std::string, engine::GameObject*> ui;
    // Creates one object per distinct target. Of the 18 names, level, cam and garage are built
    // further down with their own components, and two more map to buttons that already exist,
    // which leaves 13 objects here.
    for (const auto& field : ManagerFields()) {
      const std::string name = Target(field);
      if (ui.count(name) || field == "level" || field == "cam" || field == "garage") continue;
      // The two ad buttons are on themselves but sit under screens that start hidden, so they
      // appear together with their screen.
      const bool shown = name == "connectionScreen" || name == "button_Revive" || name == "button_Triple";
      ui[name] = &Make(s, name, shown);
    }
    // Parents are set once all the objects exist, because the field order lists
    // backToMainMenuButton and noThanksButton apart from the screens they belong to.
    ui["button_Revive"]->SetParent(ui["reviveScreen"]);
    ui["noThanksButton"]->SetParent(ui["reviveScreen"]);
    ui["button_Triple"]->SetParent(ui["endPlayScreen"]);
    ui["backToMainMenuButton"]->SetParent(ui["endPlayScreen"]);
    // A child of the control canvas, so it can be pressed only while that canvas is shown.
    auto& boostButton = Make(s, "boostButton", true, ui["carControlCanvas"]);
    boostButton.AddComponent<ui::Button>();
    auto& boostCount = Make(s, "boostLeftDuring", true, &boostButton);
    boostCount.AddComponent<ui::Text>();

    auto& sounds = Make(s, "Sounds", true);
    sounds.SetTag("Sounds");
    auto& player = sounds.AddComponent<MusicPlayerScript>();
    // Iterates over the addresses of the player's fields, so each one receives its own source.
    for (auto* source : {&player.buySound, &player.drivingSound, &player.boostSound, &player.blockerSound,
                         &player.crashSound, &player.buttonSound, &player.adWatchedSound, &player.starExplosionSound}) {
      *source = Source(sounds);
    }
    auto& music = Make(s, "Music", true);
    music.SetTag("BGM");
    music.AddComponent<audio::AudioSource>();
    // Both labels share the name "SoundLabel"; reach them through the player's fields, as a lookup
    // by name cannot tell them apart.
    for (auto* label : {&player.soundsOnOffText, &player.musicOnOffText}) {
      auto& text = Make(s, "SoundLabel", true);
      text.AddComponent<ui::Text>();
      *label = &text;
    }

    // The car: hidden until the road exists, body collider and a boost box ahead of it.
    auto& car = Make(s, "Car", false);
    car.SetTag("Car");
    car.transform().SetPosition({5.0f, 0.0f, 0.0f});
    car.AddComponent<engine::Rigidbody>();
    engine::Collider::AddBox(car, {1.4f, 1.2f, 2.8f}, {0.0f, 0.6f, 0.0f});
    // A child of the car, so it moves along with it; it starts hidden, apart from the body
    // collider that is on the car itself.
    auto& boostBox = Make(s, "BoostCollider", false, &car);
    boostBox.SetTag("BoostCollider");
    engine::Collider::AddBox(boostBox, {2.0f, 1.4f, 3.4f}, {0.0f, 0.7f, 2.7f});
    // The button listener below captures this by reference. It refers to the component, not to a
    // local of Build, so it stays valid for as long as the car exists.
    auto& controller = car.AddComponent<CarController>();
    controller.boostColliderObj = &boostBox;
    controller.boostButton = boostButton.GetComponent<ui::Button>();
    controller.boostLeftDuring = boostCount.GetComponent<ui::Text>();
    controller.controlCanvas = ui["carControlCanvas"];
    // As the scene wires it: the button (and so the boost key) boosts.
    boostButton.GetComponent<ui::Button>()->AddListener([&controller] { controller.ActivateBoost(); });
    controller.carShatterEffect = engine::MakePrefab("Shatter", "", [](engine::GameObject&) {});
    // Just a text mesh, with no tag and no animation script, so these labels do not remove
    // themselves through a script of their own.
    controller.onEarnedDisplayObject =
        engine::MakePrefab("Label", "", [](engine::GameObject& root) { root.AddComponent<engine::TextMesh>(); });
    // The garage below receives the same list, so the car driven and the car on display come from
    // the same prefabs.
    for (int i = 1; i <= 3; ++i)
      controller.playCar.push_back(engine::MakePrefab("Body" + std::to_string(i), "", nullptr));

    auto& cam = Make(s, "cam", true);
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({5.0f, 4.0f, -8.0f});
    auto& follow = cam.AddComponent<CameraFollowScript>();
    follow.target = &car;
    // Matches the starting positions: the car at (5, 0, 0) plus this offset gives (5, 4, -8),
    // where the camera already stands, so following begins without a jump.
    follow.locationOffset = {0.0f, 4.0f, -8.0f};

    auto& garage = Make(s, "garage", false);
    garage.AddComponent<GarageScript>().cars = controller.playCar;

    auto& level = Make(s, "level", true);
    // TileProbe finds the generator by this tag to read the prop set in progress.
    level.SetTag("Level");
    auto& generator = level.AddComponent<LevelGenerator>();
    generator.startingTiles = Tiles(Role::Start);
    generator.propTiles = Tiles(Role::Prop);
    generator.blockerTiles = Tiles(Role::Blocker);
    generator.endingTiles = Tiles(Role::End);
    generator.car = &car;
    generator.carControlCanvas = ui["carControlCanvas"];
    // Hidden again before Build returns, so the road waits for the run to show this object.
    level.SetActive(false);

    // Built after the screens, car, garage and level, because the assignments below need those
    // objects to exist.
    auto& gmObject = Make(s, "GM", true);
    gmObject.SetTag("GM");
    auto& gm = gmObject.AddComponent<GameManager>();
    gm.level = &level;
    gm.cam = &cam;
    gm.garage = &garage;
    gm.mainMenu = ui["mainMenu"];
    gm.endPlayScreen = ui["endPlayScreen"];
    gm.backButton = ui["backButton"];
    gm.duringPlayPointsDisplay = ui["duringPlayPointsDisplay"];
    gm.backToMainMenuButton = ui["backToMainMenuButton"];
    gm.carControlCanvas = ui["carControlCanvas"];
    gm.settings = ui["settings"];
    gm.tutorial = ui["tutorial"];
    gm.noThanksButton = ui["noThanksButton"];
    gm.reviveScreen = ui["reviveScreen"];
    gm.connectionScreen = ui["connectionScreen"];
    gm.button_Revive = ui["button_Revive"];
    // The same object as noThanksButton, in line with Target(); a change to one of these pairings
    // has to be made in both places.
    gm.button_DontRevive = ui["noThanksButton"];
    gm.button_Triple = ui["button_Triple"];
    gm.button_BackToMainMenu = ui["backToMainMenuButton"];
    gmObject.AddComponent<GeneralTimer>();
    auto& upgrades = gmObject.AddComponent<UpgradeSystem>();
    upgrades.car = &car;
    upgrades.garage = &garage;
    upgrades.sounds = &sounds;
    // Labels and controls the economy fills; plain ones are enough here.
    for (engine::ObjectRef* field :
         {&upgrades.totalPointsText,   &upgrades.boostLevelText,     &upgrades.boostCostText,
          &upgrades.distanceLevelText, &upgrades.distanceCostText,   &upgrades.totalGoldText,
          &upgrades.highestScoreText,  &upgrades.objectsSmashedText, &upgrades.alertPP,
          &upgrades.alertPPText,       &upgrades.carLockIcon,        &upgrades.buyCarButton,
          &upgrades.carCostDisplay,    &upgrades.minCarUnlockSetObj, &upgrades.minCarUnlockSetText,
          &upgrades.carCostText,       &upgrades.carNameText,        &upgrades.nextCarButton,
          &upgrades.previousCarButton, &upgrades.duringPlayText}) {
      // Text and button are both added, so one loop can serve fields used as labels as well as
      // those used as controls.
      auto& label = Make(s, "EconomyLabel", true);
      label.AddComponent<ui::Text>();
      label.AddComponent<ui::Button>();
      *field = &label;
    }
    // Renamed so that Obj("alertPP") finds the pop-up among objects that otherwise all share one
    // name, and hidden as it is before the first alert.
    upgrades.alertPP->SetName("alertPP");
    upgrades.alertPP->SetActive(false);
    gmObject.AddComponent<Rewarded>();
    gmObject.AddComponent<NetworkCheck>();
  }

  TempFolder folder_;
  // Kept after construction because Tiles reads the variant count each time the scene is built,
  // reloads included.
  WorldOptions options_;
};

}  // namespace bm::test
