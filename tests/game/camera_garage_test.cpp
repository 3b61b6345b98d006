// The camera's follow band and settling, and the garage showcase's running heading.
#include <gtest/gtest.h>

#include "game/camera_follow_script.hpp"
#include "game/garage_script.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/math.hpp"
#include "support/scene_steps.hpp"

namespace bm {
namespace {

// Members are initialised in declaration order, so the scene has to stay first: the objects below
// are created in it, and the references point to things it owns.
struct CameraRig {
  engine::Scene scene;
  engine::GameObject& target = scene.CreateObject("Car");
  engine::GameObject& camera = scene.CreateObject("Main Camera");
  CameraFollowScript& follow = camera.AddComponent<CameraFollowScript>();

  CameraRig() {
    follow.target = &target;
    follow.locationOffset = glm::vec3(0.0f, 6.0f, -8.0f);
  }
};

TEST(CameraFollow, XStaysInTheBandWhateverTheTarget) {
  // 3.4 and 6.6 lie just outside the band from 3.5 to 6.5, and the far values show that distance
  // makes no difference.
  for (float carX : {-50.0f, 1.0f, 3.4f, 5.0f, 6.6f, 9.0f, 80.0f}) {
    CameraRig rig;
    // With full smoothing a step goes all the way to the goal, so the position can be compared
    // with the goal itself: y = 0 + 6 and z = 20 - 8 = 12.
    rig.follow.positionSmoothing = 1.0f;
    rig.target.transform().SetPosition({carX, 0.0f, 20.0f});
    test::RunSteps(rig.scene, 3);
    const glm::vec3 p = rig.camera.transform().position();
    EXPECT_GE(p.x, 3.5f) << carX;
    EXPECT_LE(p.x, 6.5f) << carX;
    if (carX >= 3.5f && carX <= 6.5f) {
      EXPECT_FLOAT_EQ(p.x, carX) << carX;
    }
    EXPECT_FLOAT_EQ(p.y, 6.0f);
    EXPECT_FLOAT_EQ(p.z, 12.0f);
  }
}

TEST(CameraFollow, SmoothingIsClampedToZeroAndOne) {
  struct Case {
    float smoothing;
    float expectedZ;  // after one step from z = 0 toward 12
  };
  // The factor is the share of the distance covered in a step: 0.125 * 12 = 1.5. -3 acts like 0
  // and 7 like 1, so the camera neither backs away nor overshoots.
  const Case cases[] = {{0.0f, 0.0f}, {-3.0f, 0.0f}, {1.0f, 12.0f}, {7.0f, 12.0f}, {0.125f, 1.5f}};
  for (const Case& c : cases) {
    CameraRig rig;
    rig.follow.positionSmoothing = c.smoothing;
    // x and y already match the goal, which leaves z as the only axis that moves.
    rig.camera.transform().SetPosition({5.0f, 6.0f, 0.0f});
    rig.target.transform().SetPosition({5.0f, 0.0f, 20.0f});
    test::RunSteps(rig.scene, 1);
    EXPECT_FLOAT_EQ(rig.camera.transform().position().z, c.expectedZ) << c.smoothing;
  }
}

TEST(CameraFollow, TrailsACruisingCarByAFixedGap) {
  CameraRig rig;
  rig.follow.InGameCam();
  EXPECT_EQ(rig.camera.transform().position(), glm::vec3(0.0f));
  // The car moves 0.644 units every step; the gap closes by an eighth per step.
  constexpr float kPerStep = 0.644f;
  // 400 steps are enough for the starting gap to fade out, leaving only the steady one.
  for (int i = 0; i < 400; ++i) {
    rig.target.transform().Translate({0.0f, 0.0f, kPerStep}, engine::Space::World);
    test::RunSteps(rig.scene, 1);
  }
  const float goalZ = rig.target.transform().position().z - 8.0f;
  const float behind = goalZ - rig.camera.transform().position().z;
  // In the steady state the gap g grows by one step's travel and then loses an eighth: g = (g +
  // 0.644) * 0.875, which gives g = 0.644 * 0.875 / 0.125 = 4.508.
  EXPECT_NEAR(behind, kPerStep * 0.875f / 0.125f, 0.01f);
}

TEST(CameraFollow, CoversHalfTheWayFromTheOriginInAboutFiveSteps) {
  CameraRig rig;
  rig.target.transform().SetPosition({5.0f, 0.0f, 40.0f});
  rig.follow.InGameCam();
  test::RunSteps(rig.scene, 5);
  // The goal is z = 40 - 8 = 32 and the camera starts at 0. With an eighth of the rest covered per
  // step, five steps cover 1 - 0.875^5, about 0.49.
  const float covered = rig.camera.transform().position().z / 32.0f;
  EXPECT_GT(covered, 0.45f);
  EXPECT_LT(covered, 0.55f);
}

TEST(CameraFollow, StaysPutWhileDisabled) {
  CameraRig rig;
  rig.target.transform().SetPosition({5.0f, 0.0f, 40.0f});
  // Two steps leave the camera well short of its goal, so it would visibly move on if disabling
  // had no effect.
  test::RunSteps(rig.scene, 2);
  const glm::vec3 before = rig.camera.transform().position();
  rig.follow.SetEnabled(false);
  test::RunSteps(rig.scene, 10);
  EXPECT_EQ(rig.camera.transform().position(), before);
}

// An empty template; the tests tell cars apart by its name alone.
engine::PrefabRef Body(int number) {
  return engine::MakePrefab("Body" + std::to_string(number), "", [](engine::GameObject&) {});
}

struct GarageRig {
  engine::Scene scene;
  engine::GameObject& garageObject = scene.CreateObject("Garage");
  GarageScript& garage = garageObject.AddComponent<GarageScript>();

  GarageRig() {
    // Car numbers start at 1 while the list starts at 0, so car n is entry n - 1 and carries the
    // name "Body" plus n. Valid numbers are 1 to 70.
    for (int car = 1; car <= 70; ++car) garage.cars.push_back(Body(car));
  }
  // Needs a car on show, since it reads the rotation through selectedCar.
  float Yaw() const { return engine::EulerAngles(garage.selectedCar->transform().rotation()).y; }
};

TEST(GarageShowcase, ShowsTheTemplateOfTheCarNumberAtTheShowcaseSpot) {
  GarageRig rig;
  rig.garage.InstantiatGarageCar(1);
  ASSERT_TRUE(rig.garage.selectedCar);
  EXPECT_EQ(rig.garage.selectedCar->name(), "Body1");
  EXPECT_EQ(rig.garage.selectedCar->transform().position(), glm::vec3(5.0f, 0.0f, 0.0f));
  EXPECT_EQ(rig.garage.selectedCar->parent(), nullptr);
  rig.garage.InstantiatGarageCar(70);
  EXPECT_EQ(rig.garage.selectedCar->name(), "Body70");
}

TEST(GarageShowcase, TurnsSixtyDegreesASecondAndANewCarKeepsTheHeading) {
  GarageRig rig;
  rig.garage.InstantiatGarageCar(3);
  // 50 steps of 0.02 s are one second, so 60 degrees, or 1.2 per step. The 25 steps further down
  // add 30 more, and the new car must appear at 90 instead of at 0.
  test::RunSteps(rig.scene, 50);
  EXPECT_NEAR(rig.garage.currentRotation, 60.0f, 1e-3f);
  EXPECT_NEAR(rig.Yaw(), 60.0f, 1e-3f);
  test::RunSteps(rig.scene, 25);
  const engine::ObjectRef previous = rig.garage.selectedCar;
  rig.garage.InstantiatGarageCar(4);
  EXPECT_NE(rig.garage.selectedCar, previous);
  EXPECT_NEAR(rig.Yaw(), 90.0f, 1e-3f);
  // Destruction takes effect at the end of a frame, so the replaced car can only be checked as
  // gone after one.
  rig.scene.RunFrame(1.0f / 60.0f);
  EXPECT_FALSE(previous) << "the car it replaced is destroyed";
}

TEST(GarageShowcase, RemovedOnPlayWhileTheHeadingKeepsCounting) {
  GarageRig rig;
  rig.garage.InstantiatGarageCar(2);
  const engine::ObjectRef shown = rig.garage.selectedCar;
  rig.garage.RemoveGarageCarOnPlay();
  test::RunSteps(rig.scene, 10);
  EXPECT_FALSE(shown);
  EXPECT_FALSE(rig.garage.selectedCar);
  // 10 steps of 1.2 degrees, counted with no car to turn.
  EXPECT_NEAR(rig.garage.currentRotation, 12.0f, 1e-3f);
}

TEST(GarageShowcase, ACarNumberWithoutATemplateChangesNothing) {
  GarageRig rig;
  rig.garage.InstantiatGarageCar(5);
  const engine::ObjectRef shown = rig.garage.selectedCar;
  // Both sides of the valid range, with 0 and 71 directly next to it.
  for (int car : {0, -1, 71, 1000}) rig.garage.InstantiatGarageCar(car);
  // A destroy requested by mistake would take effect in this frame and clear the reference checked
  // next.
  rig.scene.RunFrame(1.0f / 60.0f);
  EXPECT_TRUE(shown);
  EXPECT_EQ(rig.garage.selectedCar, shown);
  // Also by name, as the scenario runner calls it.
  rig.garageObject.GetComponent<GarageScript>()->CallOperation("InstantiatGarageCar", engine::OperationArgs({"71"}));
  EXPECT_EQ(rig.garage.selectedCar, shown);
}

}  // namespace
}  // namespace bm
