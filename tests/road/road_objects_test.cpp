// Props, obstacles and blockers: the kind draw at creation, rarity markers, paying once, the
// 60-unit rules, and what the car's body and its boost collider do to them.
#include <gtest/gtest.h>

#include "game/camera_follow_script.hpp"
#include "platform/engine/collider.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/random.hpp"
#include "road/blocker_engine.hpp"
#include "road/obstacle_engine.hpp"
#include "road/prop_engine.hpp"
#include "support/economy_rig.hpp"

namespace bm {
namespace {

using test::EconomyRig;
using test::Returning;

// Builds a scene with an obstacle, a blocker and a prop template, sends bodies into copies of
// them, and checks what is left standing, which effects appeared and what was paid. Two kinds of
// body are used: Drive sets up a full car that moves up the road by itself, while Mover makes a
// bare tagged body that MoveTo carries along in a single physics step. A prop's kind is random, so
// Prop first winds the shared generator forward until the next draw gives the wanted kind, and
// only then creates the prop. Results are read from activeSelf, from tag lookups and from the
// counters in upgrades.
class RoadRig : public EconomyRig {
 public:
  engine::PrefabRef shatter = engine::MakePrefab("Shatter", "Shatter", {});
  engine::PrefabRef star = engine::MakePrefab("Star", "Star", {});
  engine::PrefabRef obstacle;
  engine::PrefabRef blocker;
  engine::PrefabRef prop;
  engine::GameObject* driver = nullptr;
  CarController* controller = nullptr;

  RoadRig() : EconomyRig(Returning()) {
    // The tilt differs from identity, so the star burst test can tell the template's own rotation
    // from a default one.
    star->rotation = engine::Euler(0.0f, 0.0f, 30.0f);
    // The builders capture this and read the rig's fields, so the rig has to stay in place for as
    // long as its templates are used.
    obstacle = engine::MakePrefab("Obstacle", "Obstacle", [this](engine::GameObject& o) {
      engine::Collider::AddBox(o, glm::vec3(1.0f), glm::vec3(0.0f, 0.5f, 0.0f));
      o.AddComponent<ObstacleEngine>().shatterEffect = shatter;
    });
    blocker = engine::MakePrefab("Blocker", "Blocker", [this](engine::GameObject& o) {
      // Placed at x = 5, a box 10 wide covers x 0 to 10, so nothing passes beside it on lanes 1 to
      // 9.
      engine::Collider::AddBox(o, glm::vec3(10.0f, 2.0f, 1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
      o.AddComponent<BlockerEngine>().shatterEffect = shatter;
    });
    prop = engine::MakePrefab("Prop", "Prop", [this](engine::GameObject& o) {
      engine::Collider::AddBox(o, glm::vec3(1.0f), glm::vec3(0.0f, 0.5f, 0.0f));
      auto& p = o.AddComponent<PropEngine>();
      p.shatterEffect = shatter;
      p.obstacle = obstacle;
      p.starExplosionEffect = star;
    });
    Frame();  // the effects spawner switches its markers on
  }

  // The next prop created in prop set `set` draws `kind`.
  void ForceKind(int set, int kind) {
    // The table is indexed with set - 1, so set must be 1 to 6.
    const std::vector<int32_t>* sets[] = {&level->set1, &level->set2, &level->set3,
                                          &level->set4, &level->set5, &level->set6};
    level->instantiatedPropSet = set;
    for (int i = 0; i < 100000; ++i) {
      // The probe is a copy, so testing a draw does not use it up. The shared generator moves on
      // by one value after each miss, and on a hit it is left just before the matching draw. This
      // holds only while the prop's first draw is the same Range(1, 101), which gives 1 to 100.
      engine::Random probe = engine::Random::Shared();
      if (LevelGenerator::KindForDraw(*sets[set - 1], probe.Range(1, 101)) == kind) return;
      engine::Random::Shared().NextU32();
    }
    // FAIL can only stand in a function that returns void, so this search cannot be folded into
    // Prop, which returns a reference.
    FAIL() << "no draw gives kind " << kind;
  }

  // Nothing may draw from the shared generator between these two calls, or the prop gets another
  // kind.
  engine::GameObject& Prop(int set, int kind, glm::vec3 at) {
    ForceKind(set, kind);
    return scene.Instantiate(*prop, at, engine::kIdentityRotation);
  }

  // A car that drives itself up the road from `at`, as in a run.
  void Drive(glm::vec3 at) {
    level->tileOffsetZ = 100000;  // the road does not end here
    engine::GameObject& gm = *scene.FindWithTag("GM");
    gm.GetComponent<GameManager>()->backButton = &scene.CreateObject("backButton");
    engine::GameObject& soundObject = *scene.FindWithTag("Sounds");
    sounds->crashSound = &scene.CreateObject("crash", &soundObject).AddComponent<audio::AudioSource>();

    driver = &scene.CreateObject("Driver");
    // The car stays inactive while it is put together, so its components do not wake before their
    // references are set. SetActive(true) at the end of this method starts it.
    driver->SetActive(false);
    driver->SetTag("Car");
    driver->transform().SetPosition(at);
    driver->AddComponent<engine::Rigidbody>();
    engine::Collider::AddBox(*driver, {1.4f, 1.2f, 2.8f}, {0.0f, 0.6f, 0.0f});
    engine::GameObject& boost = scene.CreateObject("Boost", driver);
    boost.SetTag("BoostCollider");
    // This box reaches from z 1.0 to 4.4 ahead of the car's origin while the body ends at 1.4. A
    // boosting car therefore touches things 3 units before its body would, and 0.3 further out on
    // either side.
    engine::Collider::AddBox(boost, {2.0f, 1.4f, 3.4f}, {0.0f, 0.7f, 2.7f});
    boost.SetActive(false);
    controller = &driver->AddComponent<CarController>();
    controller->boostColliderObj = &boost;
    controller->controlCanvas = &scene.CreateObject("controls");
    controller->carShatterEffect = engine::MakePrefab("CarShatter", "", {});
    controller->onEarnedDisplayObject = labelTemplate;
    controller->playCar = garage->cars;
    controller->boostLeftDuring = &scene.CreateObject("boostLeftDuring").AddComponent<ui::Text>();
    upgrades->car = driver;

    engine::GameObject& camera = scene.CreateObject("Main Camera");
    camera.SetTag("MainCamera");
    camera.AddComponent<CameraFollowScript>().target = driver;
    driver->SetActive(true);
  }

  // A body tagged "Car" or "BoostCollider" that the test moves by hand.
  engine::GameObject& Mover(const std::string& tag, glm::vec3 at) {
    engine::GameObject& m = scene.CreateObject("Mover " + tag);
    m.SetTag(tag);
    m.transform().SetPosition(at);
    m.AddComponent<engine::Rigidbody>();
    engine::Collider::AddBox(m, glm::vec3(1.0f), glm::vec3(0.0f, 0.5f, 0.0f));
    test::RunSteps(scene, 1);  // a sweep starts where the body stood at the end of a step
    return m;
  }
  // One step covers the whole distance, and what lies on the way is hit by the sweep. A body going
  // from z 15 to 22 ends with its box at 21.5 to 22.5, clear of a prop at 19.5 to 20.5, and still
  // smashes it.
  void MoveTo(engine::GameObject& mover, glm::vec3 to) {
    mover.GetComponent<engine::Rigidbody>()->MovePosition(to);
    test::RunSteps(scene, 1);
  }
  // Objects that are switched off are not counted, so this gives what is still standing.
  size_t Count(const char* tag) const { return scene.FindGameObjectsWithTag(tag).size(); }
};

// Effect index 10 stands for no marker here. Kinds 4 and 5 take markers 0 and 1, which the
// marker's name confirms.
TEST(Props, KindsFourAndFiveCarryTheirMarkerOnTheGround) {
  struct Case {
    int kind;
    int effectIndex;
  };
  for (const Case c : {Case{0, 10}, Case{1, 10}, Case{2, 10}, Case{3, 10}, Case{4, 0}, Case{5, 1}}) {
    // A new rig for each case keeps the markers of an earlier kind out of the count.
    RoadRig rig;
    engine::GameObject& p = rig.Prop(1, c.kind, {3.0f, 0.4f, 20.0f});
    auto& engine = *p.GetComponent<PropEngine>();
    EXPECT_EQ(engine.mySet, 1);
    EXPECT_EQ(engine.myIndex, c.kind);
    EXPECT_EQ(engine.myEffectIndex, c.effectIndex);
    EXPECT_TRUE(p.activeSelf());
    const auto markers = rig.scene.FindGameObjectsWithTag("Marker");
    if (c.effectIndex == 10) {
      EXPECT_TRUE(markers.empty()) << c.kind;
      EXPECT_FALSE(engine.instantiatedEffect);
      continue;
    }
    ASSERT_EQ(markers.size(), 1u) << c.kind;
    EXPECT_EQ(markers[0]->name(), "Marker" + std::to_string(c.effectIndex));
    // The prop floats at y 0.4, but its marker is put on the ground at y 0 with the same x and z.
    EXPECT_EQ(markers[0]->transform().position(), glm::vec3(3.0f, 0.0f, 20.0f));
    // A quaternion and its negative describe the same turn, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_GT(std::fabs(glm::dot(markers[0]->transform().rotation(), rig.markers[0]->rotation)), 0.99999f)
        << "the marker template's own rotation";
    EXPECT_EQ(engine.instantiatedEffect, engine::ObjectRef(markers[0]));
  }
}

TEST(Props, KindSixBecomesAnObstacleThatNeverPays) {
  RoadRig rig;
  engine::GameObject& p = rig.Prop(5, 6, {7.0f, 0.4f, 30.0f});
  // No frame has run yet, so the swap for an obstacle is already complete when Instantiate
  // returns.
  EXPECT_FALSE(p.activeSelf());
  const auto obstacles = rig.scene.FindGameObjectsWithTag("Obstacle");
  ASSERT_EQ(obstacles.size(), 1u);
  EXPECT_EQ(obstacles[0]->transform().position(), glm::vec3(7.0f, 0.0f, 30.0f));
  EXPECT_EQ(obstacles[0]->transform().rotation(), engine::kIdentityRotation);
  engine::GameObject& car = rig.Mover("Car", {7.0f, 0.0f, 25.0f});
  rig.MoveTo(car, {7.0f, 0.0f, 35.0f});
  EXPECT_EQ(rig.upgrades->duringPlayPoints, 0);
}

TEST(Props, TheCarsBodySmashesARarePropWithAStarBurst) {
  RoadRig rig;
  rig.upgrades->PlayStarted();
  engine::GameObject& p = rig.Prop(1, 4, {4.0f, 0.3f, 20.0f});
  const engine::ObjectRef marker = p.GetComponent<PropEngine>()->instantiatedEffect;
  // The sound is counted before the hit, so the check below concerns only the plays this smash
  // adds.
  const int starSounds = rig.Plays(rig.sounds->starExplosionSound);
  engine::GameObject& car = rig.Mover("Car", {4.0f, 0.0f, 15.0f});
  rig.MoveTo(car, {4.0f, 0.0f, 22.0f});

  EXPECT_FALSE(p.activeSelf());
  EXPECT_FALSE(p.GetComponent<engine::Collider>()->enabled());
  EXPECT_FALSE(marker->activeSelf());
  EXPECT_FALSE(marker->destroyPending()) << "switched off, not destroyed";
  const auto stars = rig.scene.FindGameObjectsWithTag("Star");
  ASSERT_EQ(stars.size(), 1u);
  // The star burst drops to y 0 like the marker, while the shards further down keep the prop's own
  // height of 0.3.
  EXPECT_EQ(stars[0]->transform().position(), glm::vec3(4.0f, 0.0f, 20.0f));
  EXPECT_GT(std::fabs(glm::dot(stars[0]->transform().rotation(), rig.star->rotation)), 0.99999f);
  EXPECT_EQ(rig.Plays(rig.sounds->starExplosionSound), starSounds + 1);
  const auto shards = rig.scene.FindGameObjectsWithTag("Shatter");
  ASSERT_EQ(shards.size(), 1u);
  EXPECT_EQ(shards[0]->transform().position(), glm::vec3(4.0f, 0.3f, 20.0f));
  EXPECT_EQ(rig.upgrades->duringPlayPoints, 35);
  EXPECT_EQ(rig.upgrades->duringPlaySmashed, 1);
  EXPECT_EQ(rig.Labels(), 1u);
}

TEST(Props, APropPaysOnceEvenWhenTwoCarBodiesReachItInOneStep) {
  RoadRig rig;
  rig.upgrades->PlayStarted();
  engine::GameObject& p = rig.Prop(6, 3, {5.0f, 0.0f, 20.0f});
  engine::GameObject& a = rig.Mover("Car", {5.0f, 0.0f, 15.0f});
  engine::GameObject& b = rig.Mover("Car", {5.0f, 0.0f, 25.0f});
  // MovePosition only sets a target here. The single step inside the next MoveTo carries both
  // bodies, so they reach the prop together.
  a.GetComponent<engine::Rigidbody>()->MovePosition({5.0f, 0.0f, 20.0f});
  rig.MoveTo(b, {5.0f, 0.0f, 20.0f});
  // Body a then leaves and comes back, which checks that a later contact with the smashed prop
  // pays nothing either.
  rig.MoveTo(a, {5.0f, 0.0f, 10.0f});
  rig.MoveTo(a, {5.0f, 0.0f, 20.0f});
  EXPECT_FALSE(p.activeSelf());
  // One payment for kind 3 in set 6 is 200, so a second one would show as 400.
  EXPECT_EQ(rig.upgrades->duringPlayPoints, 200);
  EXPECT_EQ(rig.upgrades->duringPlaySmashed, 1);
  EXPECT_EQ(rig.Count("Shatter"), 1u);
}

TEST(Props, TheBoostColliderAloneLeavesAPropStanding) {
  RoadRig rig;
  engine::GameObject& p = rig.Prop(1, 0, {5.0f, 0.0f, 20.0f});
  engine::GameObject& boost = rig.Mover("BoostCollider", {5.0f, 0.0f, 15.0f});
  // The body ends right inside the prop, so only its tag sets it apart from a car that would smash
  // it.
  rig.MoveTo(boost, {5.0f, 0.0f, 20.0f});
  EXPECT_TRUE(p.activeSelf());
  EXPECT_EQ(rig.upgrades->duringPlayPoints, 0);
}

TEST(Obstacles, ThoseCloserThanSixtyToABlockerAreGoneAtTheFirstFrame) {
  struct Case {
    float z;
    bool kept;
  };
  RoadRig rig;
  engine::GameObject& wall = rig.scene.Instantiate(*rig.blocker, {5.0f, 0.0f, 100.0f}, engine::kIdentityRotation);
  // This hidden blocker stands exactly where the last case puts an obstacle. That obstacle
  // survives only if inactive blockers are ignored.
  engine::GameObject& hidden = rig.scene.Instantiate(*rig.blocker, {5.0f, 0.0f, 300.0f}, engine::kIdentityRotation);
  hidden.SetActive(false);
  // Distances are taken from the blocker at z 100, and the limit itself is kept: 160 and 40 are
  // exactly 60 away and stay, while 159.99 and 40.01 are just inside and go.
  const Case cases[] = {{160.0f, true},  {159.99f, false}, {40.0f, true}, {40.01f, false},
                        {100.0f, false}, {200.0f, true},   {300.0f, true}};
  std::vector<engine::GameObject*> made;
  for (const Case& c : cases)
    made.push_back(&rig.scene.Instantiate(*rig.obstacle, {5.0f, 0.0f, c.z}, engine::kIdentityRotation));
  // One replacing a prop counts as well.
  engine::GameObject& fromProp = rig.Prop(1, 6, {5.0f, 0.0f, 120.0f});
  ASSERT_FALSE(fromProp.activeSelf());
  rig.Frame();
  for (size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(made[i]->activeSelf(), cases[i].kept) << "obstacle at z " << cases[i].z;
  }
  EXPECT_EQ(rig.Count("Obstacle"), 4u) << "the one from the prop at z 120 is gone too";
  EXPECT_TRUE(wall.activeSelf()) << "blockers make no proximity check";
}

TEST(Obstacles, TheBoostColliderSmashesObstaclesAndBlockersWithoutACrash) {
  RoadRig rig;
  rig.Drive({5.0f, 0.0f, 0.0f});
  // The two targets are 100 apart, so the 60-unit rule does not remove the obstacle before the
  // boost collider gets to it.
  engine::GameObject& o = rig.scene.Instantiate(*rig.obstacle, {5.0f, 0.0f, 300.0f}, engine::kIdentityRotation);
  engine::GameObject& b = rig.scene.Instantiate(*rig.blocker, {5.0f, 0.0f, 400.0f}, engine::kIdentityRotation);
  rig.Frame();
  const int blockerSounds = rig.Plays(rig.sounds->blockerSound);
  for (engine::GameObject* target : {&o, &b}) {
    engine::GameObject& boost = rig.Mover("BoostCollider", target->transform().position() - glm::vec3(0, 0, 5));
    rig.MoveTo(boost, target->transform().position());
    EXPECT_FALSE(target->activeSelf()) << target->name();
    EXPECT_FALSE(target->GetComponent<engine::Collider>()->enabled());
  }
  EXPECT_EQ(rig.Plays(rig.sounds->blockerSound), blockerSounds + 2);
  EXPECT_EQ(rig.Count("Shatter"), 2u);
  // Speed 10 is that of a car still driving; the crash test below finds 0 after a hit.
  EXPECT_EQ(rig.controller->driveSpeed, 10) << "no crash";
  EXPECT_NE(rig.timer->reason, "CarCrashed");
  EXPECT_EQ(rig.upgrades->duringPlayPoints, 0) << "no points for obstacles";
}

TEST(Obstacles, TheCarsBodyCrashesOnAnObstacleAndOnABlocker) {
  for (bool isBlocker : {false, true}) {
    // The trace adds the current case to a failure message, since both cases share the same
    // checks.
    SCOPED_TRACE(isBlocker ? "blocker" : "obstacle");
    RoadRig rig;
    rig.Drive({5.0f, 0.0f, 0.0f});
    engine::GameObject& target =
        rig.scene.Instantiate(isBlocker ? *rig.blocker : *rig.obstacle, {5.0f, 0.0f, 15.0f}, engine::kIdentityRotation);
    test::RunSteps(rig.scene, 60);
    EXPECT_EQ(rig.controller->driveSpeed, 0);
    EXPECT_EQ(rig.timer->reason, "CarCrashed");
    EXPECT_TRUE(target.activeSelf()) << "the object itself is left as it was";
    EXPECT_TRUE(target.GetComponent<engine::Collider>()->enabled());
    EXPECT_LT(rig.driver->transform().position().z, 20.0f) << "a wreck does not drive on";
  }
}

TEST(Obstacles, ARevivedCarClearsWhatStandsCloserThanSixty) {
  RoadRig rig;
  rig.Drive({5.0f, 0.0f, 100.0f});
  struct Case {
    const engine::PrefabRef* what;
    float z;
    bool kept;
  };
  // Distances are from the car at z 100: 40.1 and 159.9 are 59.9 away and go, 40 and 160 are
  // exactly 60 away and stay. The obstacles at 40 and 40.1 are about 90 from the nearest blocker,
  // so the blocker rule leaves them alone.
  const Case cases[] = {{&rig.obstacle, 40.1f, false}, {&rig.obstacle, 40.0f, true},  {&rig.blocker, 159.9f, false},
                        {&rig.blocker, 160.0f, true},  {&rig.blocker, 130.0f, false}, {&rig.obstacle, 400.0f, true}};
  std::vector<engine::GameObject*> made;
  for (const Case& c : cases)
    made.push_back(&rig.scene.Instantiate(**c.what, {5.0f, 0.0f, c.z}, engine::kIdentityRotation));
  // A moving car would leave z 100 during the frame and shift the cases that sit right at the
  // limit.
  rig.controller->canDrive = false;  // stopped, as the revive offer leaves it
  rig.Frame();
  for (engine::GameObject* o : made) ASSERT_TRUE(o->activeSelf()) << "obstacles near a blocker are not in this test";
  for (engine::GameObject* o : rig.scene.FindGameObjectsWithTag("Obstacle")) {
    // The component and the operation are found by their names, so renaming either one breaks this
    // call at run time and not at compile time.
    o->FindComponent("ObstacleEngine")->CallOperation("DestroyCloseObstaclesOnRevive");
  }
  for (engine::GameObject* o : rig.scene.FindGameObjectsWithTag("Blocker")) {
    o->GetComponent<BlockerEngine>()->DestroyCloseBlockersOnRevive();
  }
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i]->activeSelf(), cases[i].kept) << "z " << cases[i].z;
}

}  // namespace
}  // namespace bm
