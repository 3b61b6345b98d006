/*
 * Loads a scene whose upgrade system a test can drive directly, then reads the outcome back from
 * labels, the saved record, play counts and recorded analytics events. The constructor chooses the
 * data folder, writes the optional record, installs the sink and loads the scene, in that order,
 * so that components starting up during the load find all of it in place. Build creates the
 * objects and keeps raw pointers to them in the rig's members; these hold while that scene stands
 * and are set afresh by each Build.
 */
#pragma once
// A small scene around the upgrade system: the "GM" object with the game manager, the
// countdown and the upgrade system, every label it fills, the sound player, a hidden car that
// spawns points labels, the garage showcase, the level generator and the effects spawner, on a
// fresh data folder. Built like the real scene: references first, creation hooks after.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/music_player_script.hpp"
#include "game/game_manager.hpp"
#include "game/garage_script.hpp"
#include "game/general_timer.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/storage/data_folder.hpp"
#include "platform/ui/widgets.hpp"
#include "progression/upgrade_system.hpp"
#include "road/level_generator.hpp"
#include "save/save_system.hpp"
#include "services/analytics_events.hpp"
#include "services/new_json_reader.hpp"
#include "services/prevent_screen_capture.hpp"
#include "support/scene_steps.hpp"
#include "vehicle/car_controller.hpp"
#include "vehicle/on_earned_anim_script.hpp"
#include "vehicle/rarity_effects_spawner.hpp"

namespace bm::test {

// Keeps events in the order they were sent, repeats included, so a test can check both sequence
// and count.
class RecordingSink final : public AnalyticsSink {
 public:
  std::vector<std::pair<std::string, std::string>> events;
  void SendEvent(const std::string& name, const std::string& value) override { events.emplace_back(name, value); }
};

// Members are destroyed in reverse order of declaration, so the temporary folder outlives the
// scene and whatever its objects do while they are torn down. Keep folder declared before scene.
class EconomyRig {
 public:
  TempFolder folder;
  std::shared_ptr<RecordingSink> analytics = std::make_shared<RecordingSink>();
  engine::Scene scene;
  UpgradeSystem* upgrades = nullptr;
  GeneralTimer* timer = nullptr;
  GarageScript* garage = nullptr;
  MusicPlayerScript* sounds = nullptr;
  engine::GameObject* webReader = nullptr;
  LevelGenerator* level = nullptr;
  engine::GameObject* car = nullptr;
  engine::GameObject* mainMenu = nullptr;
  engine::GameObject* tutorial = nullptr;
  engine::PrefabRef labelTemplate;
  std::vector<engine::PrefabRef> markers;

  // With a record, the save file holds it before the scene is built.
  explicit EconomyRig(const std::optional<SaveData>& record = std::nullopt) {
    // Must come before Save, or the record would go to whichever folder was in use earlier.
    // Without a record, nothing is written here.
    storage::DataFolder::Use(folder.path());
    if (record) SaveSystem::Save(*record);
    SetAnalyticsSink(analytics);
    // Build hands this reference to the car's controller, so it has to exist before Load. The
    // "Label" tag is the one Labels() searches for.
    labelTemplate = engine::MakePrefab("PointsLabel", "Label", [](engine::GameObject& o) {
      o.AddComponent<engine::TextMesh>();
      o.AddComponent<OnEarnedAnimScript>();
    });
    scene.SetBuilder([this](engine::Scene& s) { Build(s); });
    scene.Load();
  }
  // Runs before the members are destroyed, so events sent during the scene's teardown no longer
  // reach the recorder.
  ~EconomyRig() { SetAnalyticsSink(nullptr); }
  // The builder lambda captures this; a copied rig would hold a builder that fills the first rig's
  // pointers.
  EconomyRig(const EconomyRig&) = delete;
  EconomyRig& operator=(const EconomyRig&) = delete;

  // Needs an object with a ui::Text, such as those made by Label(). The pop-up, the icon and the
  // buttons have none; use Shown for them.
  static std::string Text(const engine::ObjectRef& label) { return label->GetComponent<ui::Text>()->text; }
  // Reads the object's own flag, so a hidden parent makes no difference.
  static bool Shown(const engine::ObjectRef& o) { return o->activeSelf(); }
  // Goes through the save system instead of the upgrade system's fields, so it shows what was
  // saved. A record must already exist, since the result is dereferenced unchecked.
  SaveData Saved() const { return *SaveSystem::Load(); }
  int Plays(const MusicPlayerScript::Source& source) const { return source->plays(); }
  size_t Labels() const { return scene.FindGameObjectsWithTag("Label").size(); }
  void Frame() { scene.RunFrame(1.0f / 60.0f); }

 private:
  engine::GameObject& Label(engine::Scene& s, const std::string& name) {
    engine::GameObject& o = s.CreateObject(name);
    o.AddComponent<ui::Text>();
    return o;
  }
  // Gives each sound its own child object and source, which keeps the counts read by Plays
  // separate for each sound.
  MusicPlayerScript::Source Source(engine::GameObject& parent, const std::string& name) {
    return &parent.scene().CreateObject(name, &parent).AddComponent<audio::AudioSource>();
  }

  void Build(engine::Scene& s) {
    engine::GameObject& soundObject = s.CreateObject("Sounds");
    soundObject.SetTag("Sounds");
    sounds = &soundObject.AddComponent<MusicPlayerScript>();
    sounds->buySound = Source(soundObject, "buy");
    sounds->drivingSound = Source(soundObject, "driving");
    sounds->buttonSound = Source(soundObject, "button");
    sounds->blockerSound = Source(soundObject, "blocker");
    sounds->starExplosionSound = Source(soundObject, "star");
    // A single entry lets a test count hit sounds on one source.
    sounds->hitSounds = {Source(soundObject, "hit")};

    car = &s.CreateObject("Car");
    car->SetTag("Car");
    car->SetActive(false);  // as in the menu: its creation hook does not run here
    car->transform().SetPosition({5.0f, 0.0f, 0.0f});
    car->AddComponent<CarController>().onEarnedDisplayObject = labelTemplate;

    engine::GameObject& garageObject = s.CreateObject("Garage");
    garageObject.SetActive(false);
    garage = &garageObject.AddComponent<GarageScript>();
    // Car n sits at index n - 1: "Car 1" is cars[0] and the last one is cars[kCarCount - 1].
    for (int n = 1; n <= kCarCount; ++n) garage->cars.push_back(engine::MakePrefab("Car " + std::to_string(n), "", {}));

    engine::GameObject& levelObject = s.CreateObject("Level");
    levelObject.SetTag("Level");
    level = &levelObject.AddComponent<LevelGenerator>();
    level->SetEnabled(false);  // its start would lay out a road
    engine::GameObject& vfx = s.CreateObject("VFX");
    vfx.SetTag("VFX");
    for (int i = 0; i < 2; ++i) {
      auto marker = engine::MakePrefab("Marker" + std::to_string(i), "Marker", {});
      // Inactive and turned by 20 about y, unlike a plain prefab, so a test can tell which of
      // these settings a spawned marker kept or changed.
      marker->active = false;
      marker->rotation = engine::Euler(0.0f, 20.0f, 0.0f);
      markers.push_back(marker);
    }
    vfx.AddComponent<RarityEffectsSpawner>().rarityEffect = markers;

    // The services the purchases reach: the milestone feed's reader and the capture guard.
    webReader = &s.CreateObject("WebReader");
    webReader->AddComponent<NewJSONReader>();
    s.CreateObject("CaptureGuard").AddComponent<PreventScreenCapture>();

    mainMenu = &s.CreateObject("MainMenu");
    tutorial = &s.CreateObject("Tutorial");
    tutorial->SetActive(false);

    // Other components find this object by its "GM" tag; its name is different, so a lookup by
    // name has to use "GameManager".
    engine::GameObject& gm = s.CreateObject("GameManager");
    gm.SetTag("GM");
    auto& manager = gm.AddComponent<GameManager>();
    manager.mainMenu = mainMenu;
    manager.tutorial = tutorial;
    timer = &gm.AddComponent<GeneralTimer>();
    upgrades = &gm.AddComponent<UpgradeSystem>();
    UpgradeSystem& u = *upgrades;
    // Each row pairs a field's address with a name, so the assignment in the loop writes into the
    // upgrade system itself. Another label takes one more row.
    for (auto [field, name] : std::initializer_list<std::pair<engine::ObjectRef*, const char*>>{
             {&u.totalPointsText, "totalPointsText"},
             {&u.boostLevelText, "boostLevelText"},
             {&u.boostCostText, "boostCostText"},
             {&u.distanceLevelText, "distanceLevelText"},
             {&u.distanceCostText, "distanceCostText"},
             {&u.totalGoldText, "totalGoldText"},
             {&u.highestScoreText, "highestScoreText"},
             {&u.objectsSmashedText, "objectsSmashedText"},
             {&u.alertPPText, "alertPPText"},
             {&u.minCarUnlockSetText, "minCarUnlockSetText"},
             {&u.carCostText, "carCostText"},
             {&u.carNameText, "carNameText"},
             {&u.duringPlayText, "duringPlayText"},
         }) {
      *field = &Label(s, name);
    }
    for (auto [field, name] : std::initializer_list<std::pair<engine::ObjectRef*, const char*>>{
             {&u.alertPP, "alertPP"},
             {&u.carLockIcon, "carLockIcon"},
             {&u.buyCarButton, "buyCarButton"},
             {&u.carCostDisplay, "carCostDisplay"},
             {&u.minCarUnlockSetObj, "minCarUnlockSetObj"},
             {&u.nextCarButton, "nextCarButton"},
             {&u.previousCarButton, "previousCarButton"},
         }) {
      // Plain objects without text or button components: a test reads their visibility and calls
      // the upgrade system itself in place of a press. The names are compared as std::string
      // because == on two const char* compares addresses, not characters.
      engine::GameObject& o = s.CreateObject(name);
      // As the scene starts them: the pop-up and the roster panels hidden, both arrows shown.
      const bool arrow = std::string(name) == "nextCarButton" || std::string(name) == "previousCarButton";
      o.SetActive(arrow);
      *field = &o;
    }
    u.car = car;
    u.garage = &garageObject;
    u.sounds = &soundObject;
    u.WebReader = webReader;
  }
};

// A record as a returning player has it: past the first launch.
inline SaveData Returning() {
  // Fields other than firstGameLaunch keep their defaults; a test sets the points or levels it
  // needs on the returned value.
  SaveData d;
  d.firstGameLaunch = false;
  return d;
}

}  // namespace bm::test
