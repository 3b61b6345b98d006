// The player's car: cruising speed, drag steering held within the road, boosts, the wreck and the
// revive, the points label, and the end of the road.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/math.hpp"
#include "support/run_world.hpp"

namespace bm {
namespace {

using test::RunWorld;
using test::WorldOptions;

// Returns a copy, so a position taken before an event can be compared with one taken after it.
glm::vec3 CarPos(RunWorld& w) { return w.Obj("Car").transform().position(); }

// Measuring moves the world: each call runs one more physics step and returns the forward distance
// covered in it. Sideways motion is left out.
float StepLength(RunWorld& w) {
  const float z = CarPos(w).z;
  w.Steps(1);
  return CarPos(w).z - z;
}

// Matches the text anywhere within a line. Clear the captured log before the action under test, or
// an earlier line could give the match.
bool Logged(const std::string& text) {
  bool found = false;
  for (const auto& line : log::TakeCaptured()) found = found || line.find(text) != std::string::npos;
  return found;
}

// Only the boost level is set; the other expectations follow from the defaults: saved car 2, and
// distance level 50, which puts the end of the road at z = 450.
TEST(CarCreation, ReadsTheSelectedCarTheBoostLevelAndTheEndOfTheRoad) {
  RunWorld world({.boostLevel = 4});
  world.StartRun();
  CarController& car = world.car();
  ASSERT_TRUE(car.carToDestroy);
  EXPECT_EQ(car.carToDestroy->name(), "Body2");  // car number 2 is entry 1
  EXPECT_EQ(car.carToDestroy->parent(), &world.Obj("Car"));
  EXPECT_EQ(car.carBoostLimit, 4);
  EXPECT_EQ(car.boostLeftDuring->text, "4");
  EXPECT_EQ(car.endGameZPos, 450);
  EXPECT_EQ(car.driveSpeed, 10);
  EXPECT_TRUE(car.canDrive);
  EXPECT_FALSE(car.gameEnded);
  // The collider must be the body's own, not the boost box on the child object.
  EXPECT_EQ(car.col.get(), world.Obj("Car").GetComponent<engine::Collider>());
}

TEST(CarDrive, CruisesAtAbout0644UnitsPerStep) {
  RunWorld world;
  world.StartRun();
  // Lets the car get up to speed from rest, so the next step measures cruising. At 50 steps a
  // second, 0.644 a step is about 32 units a second.
  world.Steps(50);
  const float step = StepLength(world);
  EXPECT_NEAR(step, 0.644f, 0.002f);
  EXPECT_FLOAT_EQ(CarPos(world).x, 5.0f);
}

// The height is changed before the run begins, to show that the car keeps the height it starts
// with and does not fall back to zero.
TEST(CarDrive, HoldsItsOwnHeight) {
  RunWorld world;
  world.Obj("Car").transform().SetPosition({5.0f, 2.0f, 0.0f});
  world.StartRun();
  world.Steps(200);
  EXPECT_FLOAT_EQ(CarPos(world).y, 2.0f);
}

TEST(CarDrive, DraggingFarToEitherSideSettlesAtTheEdge) {
  // Each direction gets its own world, so the second drag starts from the middle of the road and
  // not from the edge reached by the first.
  for (float far : {5000.0f, -5000.0f}) {
    RunWorld world;
    world.StartRun();
    world.scene.input().PointerDown(270.0f);
    // The press needs a frame of its own, so that the anchor is taken at 270 before the finger
    // moves away.
    world.Frames(1);
    world.scene.input().PointerMove(270.0f + far);
    // The starting values lie beyond both edges, so the first position replaces them. Tracking the
    // extremes on every step catches an overshoot that a check of the final position would miss.
    float minX = 100.0f;
    float maxX = -100.0f;
    for (int i = 0; i < 300; ++i) {
      world.Steps(1);
      minX = std::min(minX, CarPos(world).x);
      maxX = std::max(maxX, CarPos(world).x);
    }
    EXPECT_GE(minX, 1.0f) << far;
    EXPECT_LE(maxX, 9.0f) << far;
    EXPECT_NEAR(CarPos(world).x, far > 0 ? 9.0f : 1.0f, 1e-3f) << far;
  }
}

TEST(CarDrive, ADragTurnsTheNoseTowardItAndReleaseStraightensIt) {
  RunWorld world;
  world.StartRun();
  world.scene.input().PointerDown(270.0f);
  world.Frames(1);
  world.scene.input().PointerMove(370.0f);  // two units of offset to the right
  world.Steps(5);
  EXPECT_GT(world.car().offSet, 0.0f);
  const float yaw = engine::EulerAngles(world.Obj("Car").transform().rotation()).y;
  EXPECT_GT(yaw, 0.5f);
  EXPECT_LT(yaw, 6.0f);
  world.scene.input().PointerUp();
  world.Frames(1);
  world.Steps(1);
  // One step after the release the offset is already exactly zero, while the nose takes longer to
  // come round.
  EXPECT_EQ(world.car().offSet, 0.0f);
  world.Steps(300);
  const float after = engine::EulerAngles(world.Obj("Car").transform().rotation()).y;
  // Angles can be reported in 0..360, so a tiny turn to the left reads as nearly a full circle:
  // 359.995 counts as 0.005 here.
  EXPECT_LT(std::min(after, 360.0f - after), 0.01f);
}

TEST(CarDrive, AHeldFingerSteersLessAndLess) {
  RunWorld world;
  world.StartRun();
  world.scene.input().PointerDown(100.0f);
  world.Frames(1);
  world.scene.input().PointerMove(200.0f);
  world.Steps(1);
  const float anchor0 = world.car().makeShiftPos;
  // With the step above this makes 50, one second of driving.
  world.Steps(49);
  // After one second the anchor has covered about 64 % of the way to the finger.
  const float covered = (world.car().makeShiftPos - 100.0f) / 100.0f;
  EXPECT_GT(anchor0, 100.0f);
  // Fits closing 2 % of the remaining gap per step: 0.98 to the power 50 leaves about 0.364, so
  // about 0.636 is covered.
  EXPECT_NEAR(covered, 0.64f, 0.01f);
}

// Checks both sides of the boundary: after 15 steps the boost still holds, and one more step must
// undo the speed, the boost box and the button lock together. The count drops from 3 to 2 at the
// press and does not come back.
TEST(CarBoost, RaisesTheTargetUntilThe16thStep) {
  RunWorld world;
  world.StartRun();
  world.Steps(30);
  world.car().ActivateBoost();
  CarController& car = world.car();
  EXPECT_EQ(car.driveSpeed, 40);
  EXPECT_TRUE(world.Obj("BoostCollider").activeSelf());
  EXPECT_FALSE(car.boostButton->interactable);
  EXPECT_EQ(car.carBoostLimit, 2);
  EXPECT_EQ(car.boostLeftDuring->text, "2");
  world.Steps(15);
  EXPECT_EQ(car.driveSpeed, 40);
  EXPECT_TRUE(car.startBoostTimer);
  world.Steps(1);
  EXPECT_EQ(car.driveSpeed, 10);
  EXPECT_FALSE(car.startBoostTimer);
  EXPECT_TRUE(car.canBoost);
  EXPECT_FALSE(world.Obj("BoostCollider").activeSelf());
  EXPECT_TRUE(car.boostButton->interactable);
}

TEST(CarBoost, APressDuringABoostOnlyRefreshesTheCount) {
  RunWorld world;
  world.StartRun();
  world.car().ActivateBoost();
  world.Steps(3);
  // Taken with no step between it and the second press, so exact equality shows that the press did
  // not restart the timer.
  const float left = world.car().boostDuration;
  world.car().ActivateBoost();
  EXPECT_EQ(world.car().carBoostLimit, 2);
  EXPECT_EQ(world.car().boostDuration, left);
}

TEST(CarBoost, WithNoBoostsEveryPressOnlyLogs) {
  RunWorld world({.boostLevel = 0});
  world.StartRun();
  EXPECT_EQ(world.car().boostLeftDuring->text, "0");
  // Drops what the start of the run logged, so the match can only come from the press.
  log::ClearCaptured();
  world.car().ActivateBoost();
  EXPECT_TRUE(Logged("no boosts left"));
  EXPECT_EQ(world.car().driveSpeed, 10);
  EXPECT_FALSE(world.Obj("BoostCollider").activeSelf());
}

TEST(CarBoost, TheSpaceKeyFiresABoostAtTheNextStep) {
  RunWorld world;
  world.StartRun();
  world.scene.input().KeyDown("space");
  world.Steps(1);
  EXPECT_EQ(world.car().driveSpeed, 40);
  // The sound count shows that the key fired one boost and not several.
  EXPECT_EQ(world.sounds().boostSound->plays(), 1);
}

// The key is the button's shortcut, so it does nothing while the controls are hidden.
TEST(CarBoost, TheSpaceKeyDoesNothingWhileTheBoostButtonCannotBePressed) {
  // Lambdas without captures convert to plain function pointers, so each case carries its own
  // setup beside its name.
  const struct {
    const char* what;
    void (*before)(RunWorld&);
  } cases[] = {
      {"wrecked", [](RunWorld& w) { w.car().CrashedIntoBlock(); }},
      {"run over", [](RunWorld& w) { w.gm().EndPlay(); }},
  };
  for (const auto& c : cases) {
    RunWorld world;
    world.StartRun();
    c.before(world);
    // Read after the setup, because a crash itself changes the speed to 0. The key must leave
    // these values as the setup left them.
    const int32_t boostsLeft = world.car().carBoostLimit;
    const float speed = world.car().driveSpeed;
    const int boostSounds = world.sounds().boostSound->plays();
    world.scene.input().KeyDown("space");
    world.Steps(1);
    EXPECT_EQ(world.car().carBoostLimit, boostsLeft) << c.what;
    EXPECT_EQ(world.car().driveSpeed, speed) << c.what;
    EXPECT_EQ(world.sounds().boostSound->plays(), boostSounds) << c.what;
  }
}

TEST(CarBoost, TheLastBoostLeavesTheButtonUsableAtZero) {
  RunWorld world({.boostLevel = 1});
  world.StartRun();
  world.car().ActivateBoost();
  // Sixteen steps see the boost through to its end, when the button is released again even though
  // the count is 0.
  world.Steps(16);
  EXPECT_TRUE(world.car().boostButton->interactable);
  EXPECT_EQ(world.car().boostLeftDuring->text, "0");
}

TEST(CarWreck, ACrashStopsTheCarAndStartsTheCountdown) {
  RunWorld world;
  world.StartRun();
  world.Steps(20);
  // No step runs between this and the crash, so the wreck effect can be compared for exact
  // equality.
  const glm::vec3 where = CarPos(world);
  world.car().CrashedIntoBlock();
  CarController& car = world.car();
  EXPECT_EQ(car.driveSpeed, 0);
  // A crash clears the target speed but not canDrive, which is why the car coasts to rest and does
  // not freeze on the spot.
  EXPECT_TRUE(car.canDrive);
  EXPECT_FALSE(car.col->enabled());
  EXPECT_FALSE(car.carToDestroy->activeSelf());
  EXPECT_FALSE(world.Shown("carControlCanvas"));
  EXPECT_FALSE(world.Shown("backButton"));
  EXPECT_FALSE(world.follow().enabled());
  EXPECT_EQ(world.sounds().crashSound->plays(), 1);
  engine::GameObject* shatter = world.scene.FindByName("Shatter");
  ASSERT_NE(shatter, nullptr);
  EXPECT_EQ(shatter->transform().position(), where);
  EXPECT_TRUE(world.timer().activateTimer);
  EXPECT_EQ(world.timer().reason, GeneralTimer::kCarCrashed);
  // The wreck rolls to a stop: the target no longer lies ahead.
  world.Steps(60);
  EXPECT_LT(StepLength(world), 0.01f);
}

TEST(CarWreck, ARevivedCarDrivesOnWithTheBoostsItHadLeft) {
  RunWorld world;
  world.StartRun();
  world.car().ActivateBoost();
  // Longer than the 16 steps a boost lasts, so the crash happens at normal speed with 2 of 3
  // boosts left.
  world.Steps(30);
  world.car().CrashedIntoBlock();
  world.car().canDrive = false;  // the manager stops the car when the offer opens
  world.car().ReviveCar();
  CarController& car = world.car();
  EXPECT_TRUE(car.canDrive);
  EXPECT_EQ(car.driveSpeed, 10);
  EXPECT_TRUE(car.col->enabled());
  EXPECT_TRUE(car.carToDestroy->activeSelf());
  EXPECT_TRUE(world.Shown("carControlCanvas"));
  EXPECT_TRUE(world.Shown("backButton"));
  EXPECT_TRUE(world.follow().enabled());
  EXPECT_EQ(car.carBoostLimit, 2);
  world.Steps(60);
  // The tolerance is wider than in the cruising test because the car is again speeding up from
  // rest.
  EXPECT_NEAR(StepLength(world), 0.644f, 0.01f);
}

// The label keeps the car's x and stands 5 units further along z, at a fixed height of 0.5.
TEST(CarLabel, ASmashedPropsLabelStandsAheadOfTheCar) {
  RunWorld world;
  world.StartRun();
  world.Steps(10);
  const glm::vec3 p = CarPos(world);
  world.car().InstantiateOnEarnedPointsEffect(25);
  engine::GameObject* label = world.scene.FindByName("Label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->transform().position(), glm::vec3(p.x, 0.5f, p.z + 5.0f));
  EXPECT_EQ(label->GetComponent<engine::TextMesh>()->text, "25");
}

TEST(CarEnd, PassingTheEndOfTheRoadEndsTheRunOnce) {
  RunWorld world;
  world.StartRun();
  CarController& car = world.car();
  // Set after the start, which would otherwise overwrite it with the level's own end. At about
  // 0.644 a step the car needs a little over 31 steps to pass 20, well inside the limit of 200.
  car.endGameZPos = 20;
  // -1 means the run has not ended yet; it also stops the loop at the first step that reports the
  // end.
  int64_t firstStep = -1;
  for (int i = 0; i < 200 && firstStep < 0; ++i) {
    world.Steps(1);
    if (car.gameEnded) firstStep = world.scene.time().stepCount;
  }
  ASSERT_GT(firstStep, 0);
  EXPECT_GT(CarPos(world).z, 20.0f);
  EXPECT_TRUE(world.Shown("endPlayScreen"));
  // Hidden by hand: a second report would show it again.
  world.Obj("endPlayScreen").SetActive(false);
  car.canDrive = true;  // even a car still driving reports nothing more
  for (int i = 0; i < 100; ++i) {
    // Raised again before every step: finding 0 afterwards shows that the ended run keeps stopping
    // the car, while the hidden screen shows that it does not report again.
    car.driveSpeed = 10;
    world.Steps(1);
    EXPECT_EQ(car.driveSpeed, 0);
  }
  EXPECT_FALSE(world.Shown("endPlayScreen"));
  EXPECT_TRUE(car.gameEnded);
}

}  // namespace
}  // namespace bm
