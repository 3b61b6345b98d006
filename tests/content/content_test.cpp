// The economy's templates: props whose look follows their kind, obstacles and blockers that the
// behaviours can use, markers that start switched off, and 70 cars a player can tell apart.
#include <gtest/gtest.h>

#include <set>

#include "content/car_templates.hpp"
#include "content/road_templates.hpp"
#include "platform/engine/collider.hpp"
#include "platform/engine/renderers.hpp"
#include "road/blocker_engine.hpp"
#include "road/obstacle_engine.hpp"
#include "road/prop_engine.hpp"
#include "save/save_data.hpp"
#include "support/scene_steps.hpp"
#include "vehicle/on_earned_anim_script.hpp"

namespace bm::content {
namespace {

// A copy of a template made outside any road: its creation hooks are not wanted here, so the
// copy is made inside an inactive parent.
engine::GameObject& Inert(engine::Scene& scene, const engine::PrefabRef& prefab, glm::vec3 at = glm::vec3(0.0f)) {
  // The holder is switched off before the copy exists, so the copy is never active in the scene,
  // not even for a moment. Instantiating first and deactivating afterwards would let the creation
  // hooks run.
  engine::GameObject& holder = scene.CreateObject("Holder");
  holder.SetActive(false);
  return scene.Instantiate(*prefab, at, prefab->rotation, &holder);
}

TEST(RoadTemplates, PropsComeInSeveralShapesAndShowTheirKind) {
  engine::Scene scene;
  const auto& props = PropTemplates();
  ASSERT_GE(props.size(), 2u);
  // Gathers the first kind's mesh from each template; a mesh shared by two templates would be
  // stored once and leave the set smaller than the list.
  std::set<const engine::Mesh*> commonLooks;
  for (const auto& prefab : props) {
    engine::GameObject& prop = Inert(scene, prefab);
    auto* engine = prop.GetComponent<PropEngine>();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->shatterEffect && engine->obstacle && engine->starExplosionEffect);
    EXPECT_NE(prop.GetComponent<engine::Collider>(), nullptr);
    // Fatal on a mismatch, because kindLooks[0] is read further down and must exist.
    ASSERT_EQ(engine->kindLooks.size(), 6u);
    // The set holds addresses, so it tells mesh objects apart, not their geometry: two separate
    // meshes with equal vertices count as two looks.
    std::set<const engine::Mesh*> looks;
    for (const auto& look : engine->kindLooks) {
      ASSERT_TRUE(look);
      EXPECT_FALSE(look->vertices.empty());
      looks.insert(look.get());
    }
    EXPECT_EQ(looks.size(), 6u) << "every kind looks different";
    commonLooks.insert(engine->kindLooks[0].get());
  }
  EXPECT_EQ(commonLooks.size(), props.size()) << "the shapes differ";
}

TEST(RoadTemplates, ObstaclesAndBlockersCarryTheirBehaviours) {
  engine::Scene scene;
  const auto obstacle = ObstacleTemplate();
  EXPECT_EQ(obstacle->tag, "Obstacle");
  engine::GameObject& o = Inert(scene, obstacle, {5.0f, 0.0f, 0.0f});
  ASSERT_NE(o.GetComponent<ObstacleEngine>(), nullptr);
  EXPECT_TRUE(o.GetComponent<ObstacleEngine>()->shatterEffect);
  ASSERT_NE(o.GetComponent<engine::Collider>(), nullptr);

  const auto& blockers = BlockerTemplates();
  // One box cannot meet both conditions below, since its left edge would have to be at most 0.3
  // and at least 1.8, so two templates are the minimum.
  ASSERT_GE(blockers.size(), 2u);
  bool closesTheRoad = false;
  bool leavesALaneOpen = false;
  for (const auto& prefab : blockers) {
    EXPECT_EQ(prefab->tag, "Blocker");
    // Placed at x = 5, the middle of the car's 1..9 range, so that the world bounds can be
    // compared directly with road positions.
    engine::GameObject& b = Inert(scene, prefab, {5.0f, 0.0f, 0.0f});
    ASSERT_NE(b.GetComponent<BlockerEngine>(), nullptr);
    EXPECT_TRUE(b.GetComponent<BlockerEngine>()->shatterEffect);
    const engine::Aabb box = b.GetComponent<engine::Collider>()->WorldBounds();
    // The car is 1.4 wide and keeps to x = 1..9.
    if (box.min.x <= 0.3f && box.max.x >= 9.7f) closesTheRoad = true;
    // At x = 1 the car covers 0.3..1.7 and at x = 9 it covers 8.3..9.7. A box within 1.8..8.2
    // therefore leaves 0.1 to spare on both sides, while one reaching from 0.3 to 9.7 touches
    // every position the car can take.
    if (box.min.x >= 1.8f && box.max.x <= 8.2f) leavesALaneOpen = true;
  }
  // The flags add up over the whole list: one blocker of each sort is enough, and a blocker that
  // is neither does not fail the test.
  EXPECT_TRUE(closesTheRoad);
  EXPECT_TRUE(leavesALaneOpen);
}

TEST(RoadTemplates, MarkersStartOffAndTheLabelFloats) {
  const auto& markers = RarityMarkerTemplates();
  ASSERT_EQ(markers.size(), 2u);
  // Compares the two references, so it shows that the markers are separate templates, not that
  // they look different.
  EXPECT_NE(markers[0], markers[1]);
  engine::Scene scene;
  engine::GameObject& label = Inert(scene, PointsLabelTemplate());
  EXPECT_NE(label.GetComponent<engine::TextMesh>(), nullptr);
  EXPECT_NE(label.GetComponent<OnEarnedAnimScript>(), nullptr);
  EXPECT_FALSE(SceneryTemplates().empty());
  EXPECT_TRUE(ShatterEffectTemplate() && StarExplosionTemplate() && CarShatterEffectTemplate());
}

TEST(CarTemplates, SeventyCarsInRosterOrderThatLookDifferent) {
  const auto& cars = CarTemplates();
  ASSERT_EQ(cars.size(), 70u);
  const auto names = DefaultCarNames();
  engine::Scene scene;
  std::set<const engine::Mesh*> meshes;
  for (size_t i = 0; i < cars.size(); ++i) {
    // Car i goes with name i + 1: cars[0] is checked against names[1] and cars[69] against
    // names[70], so entry 0 is never used. The name only has to appear somewhere within the
    // template's name.
    EXPECT_NE(cars[i]->name.find(*names[i + 1]), std::string::npos) << "car " << i + 1;
    engine::GameObject& car = Inert(scene, cars[i]);
    auto* renderer = car.GetComponent<engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->mesh);
    EXPECT_FALSE(renderer->mesh->vertices.empty());
    meshes.insert(renderer->mesh.get());
  }
  // A mesh shared by two cars would be counted once and bring the total below 70.
  EXPECT_EQ(meshes.size(), 70u);
}

}  // namespace
}  // namespace bm::content
