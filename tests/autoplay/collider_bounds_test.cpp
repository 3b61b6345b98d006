// The bounds the bot reads of the road's objects frame after frame: whatever moves, turns,
// grows or is replaced, they are the collider's world bounds now.
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/scene.hpp"
#include "tools/bot/collider_bounds.hpp"

namespace bm::app {
namespace {

// Holds the box that ColliderBounds::Of gives against the collider's own WorldBounds(), before and
// after a change to the scene. The same cache is asked again after the change, so an answer kept
// from the earlier call shows as a mismatch. The comparison is exact, with no tolerance, so the
// cache must arrive at the same floats.
void ExpectSame(const engine::Aabb& a, const engine::Aabb& b) {
  EXPECT_EQ(a.min, b.min);
  EXPECT_EQ(a.max, b.max);
}

// Members are initialised in the order declared, and later ones use earlier ones: tile needs road,
// prop needs tile, box needs prop. Moving one up would use a reference before it is bound.
struct World {
  engine::Scene scene;
  engine::GameObject& road = scene.CreateObject("road");
  engine::GameObject& other = scene.CreateObject("other");
  engine::GameObject& tile = scene.CreateObject("tile", &road);
  engine::GameObject& prop = scene.CreateObject("prop", &tile);
  // The unequal sides matter: with x and z alike, a quarter turn about y would leave the bounds as
  // they were and the turning case would prove nothing.
  engine::Collider& box = engine::Collider::AddBox(prop, {1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f});

  World() {
    tile.transform().SetLocalPosition({0.0f, 0.0f, 40.0f});
    other.transform().SetLocalPosition({3.0f, 0.0f, 10.0f});
  }
};

TEST(ColliderBounds, WhatMovesTurnsOrGrowsIsWorkedOutAgain) {
  struct Case {
    const char* what;
    std::function<void(World&)> change;
  };
  const Case cases[] = {
      {"the object moves",
       [](World& w) {
         w.prop.transform().SetLocalPosition({2.0f, 0.0f, 0.0f});
       }},
      {"its parent moves",
       [](World& w) {
         w.tile.transform().SetLocalPosition({0.0f, 0.0f, 50.0f});
       }},
      {"its parent turns",
       [](World& w) {
         w.tile.transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
       }},
      {"it turns",
       [](World& w) {
         w.prop.transform().SetEulerAngles({0.0f, 45.0f, 0.0f});
       }},
      {"its parent grows",
       [](World& w) {
         w.tile.transform().SetLocalScale({2.0f, 2.0f, 2.0f});
       }},
      {"the box grows",
       [](World& w) {
         w.box.size = {1.0f, 2.0f, 6.0f};
       }},
      {"the box's centre moves",
       [](World& w) {
         w.box.center = {0.0f, 0.0f, 1.0f};
       }},
      {"it leaves its parent", [](World& w) { w.prop.SetParent(nullptr, false); }},
      {"it goes under another parent", [](World& w) { w.prop.SetParent(&w.other, false); }},
      {"its parent's parent moves",
       [](World& w) {
         // The prop and its direct parent keep their local values here; the grandparent alone
         // takes the prop from z = 40 to 35.
         w.road.transform().SetLocalPosition({0.0f, 0.0f, -5.0f});
       }},
      {"its parent's parent turns",
       [](World& w) {
         w.road.transform().SetEulerAngles({0.0f, 0.0f, 30.0f});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    ColliderBounds cache;
    engine::Aabb before;
    ASSERT_EQ(cache.Of(w.prop, before), &w.box);
    ExpectSame(before, w.box.WorldBounds());
    c.change(w);
    engine::Aabb after;
    ASSERT_EQ(cache.Of(w.prop, after), &w.box);
    ExpectSame(after, w.box.WorldBounds());
    // Guards the case itself: if the change left the bounds alone, a stale answer would pass the
    // comparison above.
    EXPECT_TRUE(after.min != before.min || after.max != before.max);
  }
}

TEST(ColliderBounds, ASphereAndAColliderAddedLaterAreFound) {
  engine::Scene scene;
  engine::GameObject& o = scene.CreateObject("o");
  ColliderBounds cache;
  engine::Aabb b;
  // Having no collider must not be remembered for good, since one is added next.
  EXPECT_EQ(cache.Of(o, b), nullptr);
  engine::Collider& ball = engine::Collider::AddSphere(o, 2.0f);
  EXPECT_EQ(cache.Of(o, b), &ball);
  ExpectSame(b, ball.WorldBounds());
  o.transform().SetLocalPosition({1.0f, 0.0f, 0.0f});
  EXPECT_EQ(cache.Of(o, b), &ball);
  ExpectSame(b, ball.WorldBounds());
}

TEST(ColliderBounds, AnotherObjectInTheSameSlotIsNotTakenForTheOld) {
  engine::Scene scene;
  engine::GameObject& first = scene.CreateObject("first");
  engine::Collider::AddBox(first, {1.0f, 1.0f, 1.0f});
  ColliderBounds cache;
  engine::Aabb b;
  ASSERT_NE(cache.Of(first, b), nullptr);
  // Copied now, as first must not be used once it is destroyed.
  const engine::ObjectId was = first.id();
  scene.Destroy(first);
  scene.Flush();
  engine::GameObject& second = scene.CreateObject("second");
  ASSERT_EQ(second.id().index, was.index);  // the slot is reused
  // Sized 4 against the old 1, so bounds left over from first cannot match.
  engine::Collider& box = engine::Collider::AddBox(second, {4.0f, 4.0f, 4.0f});
  EXPECT_EQ(cache.Of(second, b), &box);
  ExpectSame(b, box.WorldBounds());
}

}  // namespace
}  // namespace bm::app
