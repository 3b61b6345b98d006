// The game's scene as built for play: tags, the manager's references and their initial
// visibility, unique control names, the tile lists and the car's two colliders.
#include <gtest/gtest.h>

#include <game_version.hpp>
#include <map>
#include <set>

#include "content/main_scene.hpp"
#include "content/road_tiles.hpp"
#include "platform/engine/math.hpp"
#include "support/run_world.hpp"

namespace bm {
namespace {

// Every test gets its own scene and temporary data folder, so nothing that one test opens, shows
// or instantiates carries over to the next.
class MainScene : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before Save, which has to write into the temporary folder. The record must in turn be
    // stored before Load, because whether the tutorial opens is settled while the objects are
    // being created.
    storage::DataFolder::Use(folder_.path());
    SaveData record;
    record.firstGameLaunch = false;  // else the tutorial opens at creation
    SaveSystem::Save(record);
    net::Reachability::Override(false);
    scene.SetBuilder(content::BuildMainScene);
    scene.Load();
  }
  void TearDown() override {
    // The scene is cleared while the network state is still overridden, so its objects never meet
    // the machine's real connection.
    scene.Clear();
    net::Reachability::Override(std::nullopt);
  }

  // Needs an active object tagged GM that carries a GameManager, since neither lookup is checked
  // for null.
  GameManager& gm() { return *scene.FindWithTag("GM")->GetComponent<GameManager>(); }

  test::TempFolder folder_;
  engine::Scene scene;
};

// Passed to Inspect, it gathers the manager's object references by field name, so a test can look
// them up in a loop over names.
struct Exposed : engine::Inspector {
  std::map<std::string, engine::ObjectRef> fields;
  void Field(std::string_view name, const engine::ObjectRef& object, engine::FieldKind) override {
    fields[std::string(name)] = object;
  }
};

TEST_F(MainScene, TaggedObjectsExist) {
  for (const char* tag : {"GM", "MainCamera", "Sounds"}) EXPECT_NE(scene.FindWithTag(tag), nullptr) << tag;
  // Hidden until Play; find by tag sees active objects only.
  for (const char* name : {"Car", "Level"}) {
    // Looked up by name, since FindWithTag would return null for a hidden object even when its tag
    // is right.
    engine::GameObject* o = scene.FindByName(name);
    ASSERT_NE(o, nullptr) << name;
    EXPECT_EQ(o->tag(), name);
    EXPECT_FALSE(o->activeSelf()) << name;
  }
  EXPECT_NE(scene.FindWithTag("MainCamera")->GetComponent<engine::Camera>(), nullptr);
}

TEST_F(MainScene, EveryManagerReferenceIsSetAtItsInitialVisibility) {
  Exposed exposed;
  gm().Inspect(exposed);
  // The fields that must be active themselves. activeSelf ignores the parents, so a button listed
  // here may still be off screen under a hidden one.
  const std::set<std::string> shown = {"connectionScreen", "cam", "button_Revive"};
  for (const auto& field : test::ManagerFields()) {
    // Checked first because operator[] on the next line would insert an empty reference for a
    // missing name.
    ASSERT_TRUE(exposed.fields.count(field)) << field;
    const engine::GameObject* o = exposed.fields[field].get();
    ASSERT_NE(o, nullptr) << field;
    if (field == "button_Triple") continue;  // hidden or shown, EndPlay hides it first
    EXPECT_EQ(o->activeSelf(), shown.count(field) == 1) << field;
  }
  // Each pair is one object, so the decline and back-to-menu controls come back when they should.
  EXPECT_EQ(exposed.fields["button_DontRevive"], exposed.fields["noThanksButton"]);
  EXPECT_EQ(exposed.fields["button_BackToMainMenu"], exposed.fields["backToMainMenuButton"]);
  EXPECT_EQ(exposed.fields["level"].get(), scene.FindByName("Level"));
}

TEST_F(MainScene, ButtonNamesAreUnique) {
  // A multiset keeps duplicates countable: two buttons of one name give a count of 2, where a set
  // would hide the second.
  std::multiset<std::string> names;
  scene.ForEachObject([&](engine::GameObject& o) {
    if (o.GetComponent<ui::Button>()) names.insert(o.name());
  });
  for (const auto& name : names) EXPECT_EQ(names.count(name), 1u) << name;
  // The loop above passes when a button is missing altogether, so the names that must exist are
  // also listed here.
  for (const char* name :
       {"PlayButton", "SettingsButton", "SettingsCloseButton", "SettingsTutorialButton", "TutorialCloseButton",
        "backButton", "boostButton", "button_Revive", "noThanksButton", "button_Triple", "backToMainMenuButton"}) {
    EXPECT_EQ(names.count(name), 1u) << name;
  }
}

TEST_F(MainScene, SettingsCloseReturnsToTheMenu) {
  // Leaves the connection screen for the menu first, so that the settings are opened from the
  // place they should return to.
  gm().GameIsConnected();
  gm().OpenSettings();
  // Goes through the button rather than the manager, so the test also covers what the builder
  // connected to it.
  ASSERT_TRUE(scene.FindByName("SettingsCloseButton")->GetComponent<ui::Button>()->Click());
  EXPECT_FALSE(scene.FindByName("Settings")->activeSelf());
  EXPECT_TRUE(scene.FindByName("MainMenu")->activeSelf());
}

TEST_F(MainScene, TheSettingsPanelShowsTheGameVersionSmall) {
  engine::GameObject* version = scene.FindByName("SettingsVersion");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->parent(), scene.FindByName("SettingsCard"));
  const auto* text = version->GetComponent<ui::Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "VERSION " + std::string(kGameVersion));
  // Compared with another label instead of a fixed size, so both can be rescaled together.
  EXPECT_LT(text->fontSize, scene.FindByName("SettingsCloseButtonLabel")->GetComponent<ui::Text>()->fontSize);
}

TEST_F(MainScene, TheBoostBoxReachesFurtherAheadThanABoostedStep) {
  engine::GameObject* car = scene.FindByName("Car");
  engine::GameObject* boost = scene.FindByName("BoostCollider");
  ASSERT_NE(boost, nullptr);
  EXPECT_EQ(boost->parent(), car);
  EXPECT_EQ(boost->tag(), "BoostCollider");
  EXPECT_NE(car->GetComponent<engine::Rigidbody>(), nullptr);
  const engine::Aabb body = car->GetComponent<engine::Collider>()->WorldBounds();
  const engine::Aabb box = boost->GetComponent<engine::Collider>()->WorldBounds();
  // A boosting car approaches 128.8 units per second: about 2.58 units per step.
  EXPECT_GT(box.max.z - body.max.z, 2.6f);
  EXPECT_LE(box.min.x, body.min.x);
  EXPECT_GE(box.max.x, body.max.x);
}

TEST_F(MainScene, FourTileRolesWithAtLeastThreeTenUnitVariants) {
  scene.FindByName("Level")->SetActive(true);  // the props of the copies read its prop set
  for (const auto* list :
       {&content::StartTiles(), &content::PropTiles(), &content::BlockerTiles(), &content::EndTiles()}) {
    ASSERT_GE(list->size(), 3u);
    // Equal sizes, checked against the prop list, mean that a variant index valid for one role is
    // valid for the other three.
    EXPECT_EQ(list->size(), content::PropTiles().size());
    for (const auto& tile : *list) {
      // The copy stands at z = 100, yet the bounds below run from 0 to 10: they are in the mesh's
      // own space, with the tile's near edge at its origin.
      engine::GameObject& copy = scene.Instantiate(*tile, {0.0f, 0.0f, 100.0f}, engine::kIdentityRotation);
      auto* renderer = copy.GetComponent<engine::MeshRenderer>();
      ASSERT_NE(renderer, nullptr) << tile->name;
      ASSERT_TRUE(renderer->mesh) << tile->name;
      EXPECT_NEAR(renderer->mesh->boundsMin.z, 0.0f, 1e-4f) << tile->name;
      EXPECT_NEAR(renderer->mesh->boundsMax.z, 10.0f, 1e-4f) << tile->name;
    }
  }
}

}  // namespace
}  // namespace bm
