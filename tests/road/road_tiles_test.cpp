// The road as the player meets it in the game's own scene: prop tiles hold several props and
// scenery on both sides, blocker tiles one roadblock, and a roadblock is either boosted through
// or, when it leaves the edge lanes free, steered around.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/main_scene.hpp"
#include "content/road_templates.hpp"
#include "content/road_tiles.hpp"
#include "platform/engine/math.hpp"
#include "road/blocker_engine.hpp"
#include "road/obstacle_engine.hpp"
#include "road/prop_engine.hpp"
#include "support/run_world.hpp"

namespace bm {
namespace {

constexpr float kFarZ = 2000.0f;  // clear of the road the scene may have laid

class GameScene : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ProcessValues::ResetAll();
    storage::DataFolder::Use(folder_.path());
    SaveData record;
    record.firstGameLaunch = false;
    SaveSystem::Save(record);
    net::Reachability::Override(true);
    engine::Random::Shared().Seed(11);
    scene.SetBuilder(content::BuildMainScene);
    scene.Load();
  }
  void TearDown() override {
    scene.Clear();
    net::Reachability::Override(std::nullopt);
  }

  // What a tile created at kFarZ left standing there.
  struct TileContents {
    int props = 0;  // props and the obstacles that replaced props of kind 6
    int blockers = 0;
    int sceneryLeft = 0;
    int sceneryRight = 0;
    int spawnersActive = 0;
    std::vector<float> blockerX;
  };
  TileContents Create(const engine::PrefabRef& tile) {
    scene.Instantiate(*tile, {0.0f, 0.0f, kFarZ}, engine::kIdentityRotation);
    TileContents c;
    scene.ForEachObject([&](engine::GameObject& o) {
      const glm::vec3 p = o.transform().position();
      if (p.z < kFarZ - 0.01f || p.z > kFarZ + 10.01f) return;
      if (o.GetComponent<PropEngine>() || o.GetComponent<ObstacleEngine>()) {
        if (o.GetComponent<ObstacleEngine>() || o.activeSelf()) ++c.props;
        EXPECT_GE(p.x, 1.0f);
        EXPECT_LE(p.x, 9.0f);
      }
      if (o.GetComponent<BlockerEngine>()) {
        ++c.blockers;
        c.blockerX.push_back(p.x);
      }
      if (o.name().rfind("Scenery", 0) == 0) (p.x < 0.0f ? c.sceneryLeft : c.sceneryRight) += p.x < 0.0f || p.x > 10.0f;
      if (o.name().find("Spawner") != std::string::npos || o.name().find("SceneryPoint") != std::string::npos) {
        c.spawnersActive += o.activeSelf();
      }
    });
    return c;
  }

  engine::GameObject& Car() { return *scene.FindByName("Car"); }
  CarController& Controller() { return *Car().GetComponent<CarController>(); }

  // Play, the road laid, and then everything on it taken away but one roadblock at z.
  engine::GameObject& RoadWithOnlyABlocker(const engine::PrefabRef& blocker, float z) {
    GameManager::Instance->Play();
    scene.RunFrame(1.0f / 60.0f);
    for (const char* tag : {"Obstacle", "Blocker"}) {
      for (engine::GameObject* o : scene.FindGameObjectsWithTag(tag)) o->SetActive(false);
    }
    scene.ForEachObject([](engine::GameObject& o) {
      if (o.GetComponent<PropEngine>()) o.SetActive(false);
    });
    engine::GameObject& placed = scene.Instantiate(*blocker, {5.0f, 0.0f, z}, engine::kIdentityRotation);
    scene.RunFrame(1.0f / 60.0f);  // its first frame finds the car
    return placed;
  }

  // Measured on a copy that never wakes: made inside a hidden holder.
  bool ClosesTheRoad(const engine::PrefabRef& blocker) {
    engine::GameObject& holder = scene.CreateObject("Holder");
    holder.SetActive(false);
    engine::GameObject& b = scene.Instantiate(*blocker, {5.0f, 0.0f, 0.0f}, engine::kIdentityRotation, &holder);
    const engine::Aabb box = b.GetComponent<engine::Collider>()->WorldBounds();
    return box.min.x <= 0.3f && box.max.x >= 9.7f;  // the car is 1.4 wide and keeps to x = 1..9
  }

  test::TempFolder folder_;
  engine::Scene scene;
};

TEST_F(GameScene, PropTilesHoldSeveralPropsOnTheLanesAndSceneryOnBothSides) {
  scene.FindByName("Level")->SetActive(true);  // props read the generator's prop set
  for (const auto& tile : content::PropTiles()) {
    const TileContents c = Create(tile);
    EXPECT_GE(c.props, 2) << tile->name;
    EXPECT_EQ(c.blockers, 0) << tile->name;
    EXPECT_GE(c.sceneryLeft, 1) << tile->name;
    EXPECT_GE(c.sceneryRight, 1) << tile->name;
    EXPECT_EQ(c.spawnersActive, 0) << tile->name << ": every spawner point switches itself off";
    scene.Clear();
    SetUp();
    scene.FindByName("Level")->SetActive(true);
  }
}

TEST_F(GameScene, BlockerTilesHoldOneRoadblockAcrossTheMiddleOfTheRoad) {
  for (const auto& tile : content::BlockerTiles()) {
    const TileContents c = Create(tile);
    ASSERT_EQ(c.blockers, 1) << tile->name;
    EXPECT_FLOAT_EQ(c.blockerX[0], 5.0f) << tile->name;
    EXPECT_GE(c.sceneryLeft, 1) << tile->name;
    EXPECT_GE(c.sceneryRight, 1) << tile->name;
    scene.Clear();
    SetUp();
  }
}

TEST_F(GameScene, ARoadblockIsBoostedThroughOrSteeredAroundAtTheEdge) {
  const auto blockers = content::BlockerTemplates();
  int closing = 0;
  int open = 0;
  for (size_t i = 0; i < blockers.size(); ++i) {
    const bool closes = ClosesTheRoad(blockers[i]);
    (closes ? closing : open) += 1;
    for (bool boost : {false, true}) {
      scene.Clear();
      SetUp();
      engine::GameObject& blocker = RoadWithOnlyABlocker(blockers[i], 80.0f);
      engine::Input& input = scene.input();
      if (!boost) {
        // Drag far to the right and hold: the car settles at the edge lane x = 9.
        input.PointerDown(0.0f);
        scene.RunFrame(1.0f / 60.0f);
        input.PointerMove(2000.0f);
      }
      bool fired = false;
      for (int frame = 0; frame < 240 && Car().transform().position().z < 100.0f; ++frame) {
        if (boost && !fired && Car().transform().position().z > 62.0f) {
          Controller().ActivateBoost();
          fired = true;
        }
        scene.RunFrame(1.0f / 60.0f);
      }
      const std::string what = blockers[i]->name + (boost ? " boosted" : " at the edge");
      const bool crashed = !Controller().col->enabled();
      if (boost) {
        EXPECT_FALSE(crashed) << what;
        EXPECT_FALSE(blocker.activeSelf()) << what << ": smashed";
      } else {
        EXPECT_NEAR(Car().transform().position().x, 9.0f, 0.05f) << what;
        EXPECT_EQ(crashed, closes) << what;
        EXPECT_TRUE(blocker.activeSelf()) << what;
      }
      if (!crashed) {
        EXPECT_GT(Car().transform().position().z, 90.0f) << what;
      }
      input.PointerUp();
    }
  }
  EXPECT_GE(closing, 1);
  EXPECT_GE(open, 1);
}

TEST_F(GameScene, ObstaclesCloserThanSixtyToAnyBlockerOfALongRoadAreGoneAfterItsFirstFrame) {
  SaveData record;
  record.firstGameLaunch = false;
  record.distanceLevel = 1500;  // 330 middle tiles, some 25 roadblocks
  SaveSystem::Save(record);
  GameManager::Instance->Play();
  scene.RunFrame(1.0f / 60.0f);
  ASSERT_TRUE(scene.FindByName("Level")->GetComponent<LevelGenerator>()->generated());
  const std::vector<engine::GameObject*> blockers = scene.FindGameObjectsWithTag("Blocker");
  ASSERT_GE(blockers.size(), 20u);
  int gone = 0, kept = 0;
  scene.ForEachObject([&](engine::GameObject& o) {
    if (!o.GetComponent<ObstacleEngine>()) return;
    const glm::vec3 p = o.transform().position();
    bool near = false;
    for (const engine::GameObject* b : blockers) near = near || glm::distance(b->transform().position(), p) < 60.0f;
    EXPECT_EQ(o.activeSelf(), !near) << "obstacle at " << p.x << ", " << p.z;
    (near ? gone : kept) += 1;
  });
  EXPECT_GE(gone, 10);
  EXPECT_GE(kept, 10);
}

}  // namespace
}  // namespace bm
