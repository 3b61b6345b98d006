// Trigger contacts: once per start of an overlap, swept, never for inactive objects.
#include <gtest/gtest.h>

#include <limits>

#include "platform/engine/collider.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm::engine {
namespace {

class Counter : public Component {
  BM_COMPONENT(Counter)
 public:
  void OnTriggerEnter(Collider& other) override {
    ++enters;
    lastTag = other.gameObject().tag();
  }
  int enters = 0;
  std::string lastTag;
};

// Moves its object by a fixed amount each step.
class Mover : public Component {
  BM_COMPONENT(Mover)
 public:
  glm::vec3 perStep{0.0f};
  void FixedUpdate() override { transform().SetPosition(transform().position() + perStep); }
};

struct Rig {
  Scene scene;
  GameObject* car;
  Mover* mover;
  Counter* carCounter;

  Rig() {
    car = &scene.CreateObject("car");
    car->SetTag("Car");
    car->AddComponent<Rigidbody>();
    Collider::AddBox(*car, {1, 1, 2});
    mover = &car->AddComponent<Mover>();
    carCounter = &car->AddComponent<Counter>();
  }
  Counter& Prop(const glm::vec3& at, float size = 1.0f) {
    auto& p = scene.CreateObject("prop");
    p.transform().SetPosition(at);
    Collider::AddBox(p, glm::vec3(size));
    return p.AddComponent<Counter>();
  }
  void Steps(int n) {
    const int64_t target = scene.time().stepCount + n;
    while (scene.time().stepCount < target) scene.RunFrame(1.0f / 60.0f);
  }
};

TEST(Triggers, EnterOncePerOverlapToBothSides) {
  Rig rig;
  Counter& prop = rig.Prop({0, 0, 5});
  rig.mover->perStep = {0, 0, 0.5f};
  rig.Steps(40);  // drives into, through and past the prop
  EXPECT_EQ(prop.enters, 1);
  EXPECT_EQ(rig.carCounter->enters, 1);
  EXPECT_EQ(prop.lastTag, "Car");
}

TEST(Triggers, EveryEnabledComponentOfBothObjectsHearsTheEnter) {
  Rig rig;
  Counter& first = rig.Prop({0, 0, 5});
  Counter& second = first.gameObject().AddComponent<Counter>();
  Counter& off = first.gameObject().AddComponent<Counter>();
  off.SetEnabled(false);
  Counter& carSecond = rig.car->AddComponent<Counter>();
  rig.mover->perStep = {0, 0, 0.5f};
  rig.Steps(30);
  EXPECT_EQ(first.enters, 1);
  EXPECT_EQ(second.enters, 1);
  EXPECT_EQ(off.enters, 0);
  EXPECT_EQ(rig.carCounter->enters, 1);
  EXPECT_EQ(carSecond.enters, 1);
}

TEST(Triggers, FastMoverDoesNotTunnelThroughASmallTrigger) {
  Rig rig;
  Counter& prop = rig.Prop({0, 0, 10}, 0.2f);
  rig.Steps(1);                        // at rest: the sweep starts from where the car was last seen
  rig.mover->perStep = {0, 0, 25.0f};  // far more than both sizes in one step
  rig.Steps(2);
  EXPECT_EQ(prop.enters, 1);
}

TEST(Triggers, NewOverlapAfterLeavingCountsAgain) {
  Rig rig;
  Counter& prop = rig.Prop({0, 0, 3});
  rig.mover->perStep = {0, 0, 1.0f};
  rig.Steps(10);
  rig.mover->perStep = {0, 0, -1.0f};
  rig.Steps(10);
  EXPECT_EQ(prop.enters, 2);
}

TEST(Triggers, InactiveObjectsAndDisabledCollidersGetNoContacts) {
  Rig rig;
  Counter& hidden = rig.Prop({0, 0, 3});
  hidden.gameObject().SetActive(false);
  Counter& off = rig.Prop({0, 0, 6});
  off.gameObject().GetComponent<Collider>()->SetEnabled(false);
  rig.mover->perStep = {0, 0, 0.5f};
  rig.Steps(30);
  EXPECT_EQ(hidden.enters, 0);
  EXPECT_EQ(off.enters, 0);
  EXPECT_EQ(rig.carCounter->enters, 0);
}

TEST(Triggers, ChildColliderMovesWithItsBodyAndReportsItsOwnTag) {
  Rig rig;
  auto& boost = rig.scene.CreateObject("BoostCollider", rig.car);
  boost.SetTag("BoostCollider");
  boost.transform().SetLocalPosition({0, 0, 1.5f});
  Collider::AddBox(boost, {1, 1, 1});
  Counter& prop = rig.Prop({0, 0, 4});
  rig.mover->perStep = {0, 0, 0.25f};
  rig.Steps(20);
  EXPECT_EQ(prop.enters, 2);  // the boost collider first, then the body
}

TEST(Triggers, StaticColliderThatMovesIsFoundWhereItIsNow) {
  Rig rig;
  Counter& prop = rig.Prop({0, 0, 500});
  prop.gameObject().transform().SetPosition({0, 0, 3});
  rig.mover->perStep = {0, 0, 0.5f};
  rig.Steps(20);
  EXPECT_EQ(prop.enters, 1);
}

// A sphere is round: passing the corner of its bounding box is no contact, at any speed.
TEST(Triggers, SpheresCountOnlyWhereTheShapesMeet) {
  struct Case {
    const char* what;
    bool sphereMover;
    glm::vec3 lane;  // x, y of the mover's path along +Z
    float perStep;
    int enters;
  } cases[] = {
      {"box past the sphere's box corner", false, {1.3f, 1.3f, 0}, 0.5f, 0},
      {"box through the sphere", false, {0.9f, 0, 0}, 0.5f, 1},
      {"fast box past the corner", false, {1.3f, 1.3f, 0}, 30.0f, 0},
      {"fast box through the sphere", false, {0.9f, 0, 0}, 30.0f, 1},
      {"sphere past a box corner", true, {1.4f, 1.4f, 0}, 0.5f, 0},
      {"fast sphere past a box corner", true, {1.4f, 1.4f, 0}, 30.0f, 0},
      {"fast sphere through a box", true, {1.2f, 0, 0}, 30.0f, 1},
  };
  for (const Case& c : cases) {
    Scene scene;
    auto& mover = scene.CreateObject("mover");
    mover.transform().SetPosition(c.lane);
    mover.AddComponent<Rigidbody>();
    if (c.sphereMover) {
      Collider::AddSphere(mover, 0.5f);  // reaches 1.5 in x: a box of half size 1 is 1.2 away
    } else {
      Collider::AddBox(mover, {1, 1, 2});
    }
    auto& move = mover.AddComponent<Mover>();
    auto& target = scene.CreateObject("target");
    target.transform().SetPosition({0, 0, 40});
    if (c.sphereMover) {
      Collider::AddBox(target, {2, 2, 2});
    } else {
      Collider::AddSphere(target, 1.0f);
    }
    Counter& counter = target.AddComponent<Counter>();
    while (scene.time().stepCount < 1) scene.RunFrame(1.0f / 60.0f);
    move.perStep = {0, 0, c.perStep};
    const float travel = 80.0f;
    while (mover.transform().position().z < travel) scene.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(counter.enters, c.enters) << c.what;
  }
}

// A collider flung absurdly far (or to a position that is not a number) must not break the
// buckets along Z for everything else.
TEST(Triggers, AColliderFarOffTheRoadLeavesTheRestWorking) {
  Rig rig;
  for (float z : {3e10f, -3e10f, std::numeric_limits<float>::quiet_NaN()}) rig.Prop({0, 0, z});
  Counter& prop = rig.Prop({0, 0, 5});
  rig.mover->perStep = {0, 0, 0.5f};
  rig.Steps(30);
  EXPECT_EQ(prop.enters, 1);
}

TEST(KinematicMoves, ADestroyedBodyWithAPendingMoveIsForgotten) {
  Rig rig;
  auto& other = rig.scene.CreateObject("other");
  other.AddComponent<Rigidbody>().MovePosition({0, 0, 7});
  rig.scene.Destroy(other);
  rig.Steps(1);  // the destroy lands at the end of the first frame
  rig.car->GetComponent<Rigidbody>()->MovePosition({0, 0, 3});
  rig.Steps(2);  // without a body left in the world's list, the moves run on what is alive
  EXPECT_FLOAT_EQ(rig.car->transform().position().z, 3.0f);
}

}  // namespace
}  // namespace bm::engine
