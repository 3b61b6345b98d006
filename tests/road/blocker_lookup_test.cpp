// Whether a blocker stands near a point: the sorted lookup must answer as measuring every active
// blocker does, on the limit and past it, on both sides along Z, off to the side, and after the
// scene changed since the lookup last looked.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"
#include "road/blocker_lookup.hpp"

namespace bm {
namespace {

constexpr float kRadius = 60.0f;

// The rule itself, every active blocker measured.
bool MeasuredNear(engine::Scene& scene, const glm::vec3& p) {
  for (engine::GameObject* b : scene.FindGameObjectsWithTag("Blocker")) {
    if (glm::distance(b->transform().position(), p) < kRadius) return true;
  }
  return false;
}

engine::GameObject& Place(engine::Scene& scene, const char* tag, glm::vec3 at) {
  engine::GameObject& o = scene.CreateObject(tag);
  o.SetTag(tag);
  o.transform().SetPosition(at);
  return o;
}

TEST(BlockerLookup, AnswersAsMeasuringEveryBlockerDoes) {
  engine::Scene scene;
  Place(scene, "Blocker", {0.0f, 0.0f, 100.0f});
  Place(scene, "Blocker", {40.0f, 0.0f, 300.0f});  // off to the side
  Place(scene, "Blocker", {0.0f, 0.0f, 500.0f}).SetActive(false);
  engine::GameObject& parent = Place(scene, "Holder", {0.0f, 0.0f, 0.0f});
  Place(scene, "Blocker", {0.0f, 0.0f, 600.0f}).SetParent(&parent);
  parent.SetActive(false);  // hidden with its holder
  scene.Destroy(Place(scene, "Blocker", {0.0f, 0.0f, 700.0f}));
  Place(scene, "Obstacle", {0.0f, 0.0f, 900.0f});
  Place(scene, "Blocker", {55.0f, 0.0f, 1000.0f});  // nearer along Z, farther in all
  Place(scene, "Blocker", {0.0f, 0.0f, 1030.0f});
  Place(scene, "Blocker", {0.0f, 0.0f, 1.0e6f});  // where the longest road ends
  struct Case {
    glm::vec3 at;
    bool near;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {{0.0f, 0.0f, 160.0f}, false},  // 60 beyond: the limit does not count
      {{0.0f, 0.0f, 159.99f}, true},  // just inside, beyond
      {{0.0f, 0.0f, 40.0f}, false},   // 60 before
      {{0.0f, 0.0f, 40.01f}, true},   // just inside, before
      {{0.0f, 0.0f, 100.0f}, true},   // on it
      {{0.0f, 20.0f, 110.0f}, true},  // above and beyond
      {{0.0f, 0.0f, 300.0f}, true},   // 40 to the side
      {{0.0f, 0.0f, 344.0f}, true},   // 40 aside, 44 along: 59.5
      {{0.0f, 0.0f, 345.0f}, false},  // 40 aside, 45 along: 60.2
      {{0.0f, 0.0f, 500.0f}, false},  // that one is switched off
      {{0.0f, 0.0f, 600.0f}, false},  // its holder is
      {{0.0f, 0.0f, 700.0f}, false},  // that one is being destroyed
      {{0.0f, 0.0f, 900.0f}, false},  // an obstacle is no blocker
      {{0.0f, 0.0f, 975.0f}, true},   // the one at 1000 is 60.4 off, the next 55
      {{0.0f, 0.0f, 969.0f}, false},  // 63.1 and 61
      {{0.0f, 0.0f, 1.0e6f - 59.5f}, true}, {{0.0f, 0.0f, 1.0e6f - 60.0f}, false},
      {{0.0f, 0.0f, nan}, false},           {{nan, 0.0f, 100.0f}, false},
  };
  BlockerLookup lookup;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.at.x << ", " << c.at.y << ", " << c.at.z);
    EXPECT_EQ(MeasuredNear(scene, c.at), c.near);
    EXPECT_EQ(lookup.Near(scene, c.at, kRadius), c.near);
  }
  EXPECT_EQ(lookup.rebuilds(), 1u) << "queries alone change nothing";
}

TEST(BlockerLookup, NoBlockerIsNearNothing) {
  engine::Scene scene;
  Place(scene, "Obstacle", {0.0f, 0.0f, 10.0f});
  BlockerLookup lookup;
  EXPECT_FALSE(lookup.Near(scene, {0.0f, 0.0f, 10.0f}, kRadius));
}

TEST(BlockerLookup, FollowsTheSceneAfterItLooked) {
  engine::Scene scene;
  engine::GameObject& moved = Place(scene, "Blocker", {0.0f, 0.0f, 100.0f});
  engine::GameObject& hidden = Place(scene, "Blocker", {0.0f, 0.0f, 400.0f});
  hidden.SetActive(false);
  engine::GameObject& holder = Place(scene, "Holder", {0.0f, 0.0f, 0.0f});
  Place(scene, "Blocker", {0.0f, 0.0f, 700.0f}).SetParent(&holder);
  BlockerLookup lookup;
  ASSERT_TRUE(lookup.Near(scene, {0.0f, 0.0f, 100.0f}, kRadius));
  ASSERT_FALSE(lookup.Near(scene, {0.0f, 0.0f, 250.0f}, kRadius));

  moved.transform().SetPosition({0.0f, 0.0f, 250.0f});
  EXPECT_FALSE(lookup.Near(scene, {0.0f, 0.0f, 100.0f}, kRadius)) << "moved away";
  EXPECT_TRUE(lookup.Near(scene, {0.0f, 0.0f, 250.0f}, kRadius)) << "moved here";

  hidden.SetActive(true);
  EXPECT_TRUE(lookup.Near(scene, {0.0f, 0.0f, 400.0f}, kRadius)) << "switched on";

  Place(scene, "Blocker", {0.0f, 0.0f, 550.0f});
  EXPECT_TRUE(lookup.Near(scene, {0.0f, 0.0f, 550.0f}, kRadius)) << "made since";

  Place(scene, "Prop", {0.0f, 0.0f, 850.0f}).SetTag("Blocker");
  EXPECT_TRUE(lookup.Near(scene, {0.0f, 0.0f, 850.0f}, kRadius)) << "tagged since";

  holder.transform().SetPosition({0.0f, 0.0f, 300.0f});  // carries its blocker to 1000
  EXPECT_FALSE(lookup.Near(scene, {0.0f, 0.0f, 700.0f}, kRadius)) << "its holder moved it away";
  EXPECT_TRUE(lookup.Near(scene, {0.0f, 0.0f, 1000.0f}, kRadius)) << "its holder moved it here";
}

TEST(BlockerLookup, SwitchingAnObstacleOffKeepsWhatItLooked) {
  engine::Scene scene;
  engine::GameObject& blocker = Place(scene, "Blocker", {0.0f, 0.0f, 100.0f});
  engine::GameObject& obstacle = Place(scene, "Obstacle", {0.0f, 0.0f, 120.0f});
  BlockerLookup lookup;
  ASSERT_TRUE(lookup.Near(scene, obstacle.transform().position(), kRadius));
  lookup.Deactivate(obstacle);
  EXPECT_FALSE(obstacle.activeSelf());
  EXPECT_TRUE(lookup.Near(scene, {0.0f, 0.0f, 130.0f}, kRadius));
  EXPECT_EQ(lookup.rebuilds(), 1u) << "an obstacle going does not make the lookup look again";
  // Switching off a blocker this way is read at the next query all the same.
  lookup.Deactivate(blocker);
  EXPECT_FALSE(lookup.Near(scene, {0.0f, 0.0f, 130.0f}, kRadius));
}

}  // namespace
}  // namespace bm
