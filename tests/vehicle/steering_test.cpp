// The stand-alone movement behaviours: drag-to-shift, pointer follow and steady forward motion.
#include <gtest/gtest.h>

#include "platform/engine/collider.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/renderers.hpp"
#include "support/scene_steps.hpp"
#include "vehicle/car_engine.hpp"
#include "vehicle/input_controller.hpp"
#include "vehicle/stick_controller.hpp"

namespace bm {
namespace {

// No object carries the "Car" tag, so even a drag of 300 must leave the shifter at the origin.
TEST(InputController, DoesNothingWithoutACar) {
  engine::Scene scene;
  engine::GameObject& shifter = scene.CreateObject("Shifter");
  auto& input = shifter.AddComponent<InputController>();
  scene.input().PointerDown(100.0f);
  scene.input().PointerMove(400.0f);
  test::RunSteps(scene, 5);
  EXPECT_EQ(shifter.transform().position(), glm::vec3(0.0f));
  EXPECT_TRUE(input.fetchStartRot) << "the rotation is recorded only once a car exists";
  EXPECT_FALSE(input.car);
}

TEST(InputController, DragShiftsTheObjectAndTiltsTheCarWhichEasesBack) {
  engine::Scene scene;
  engine::GameObject& car = scene.CreateObject("Car");
  car.SetTag("Car");
  // A start turned by 10 degrees shows that the car eases back to its recorded rotation and not to
  // zero rotation.
  const glm::quat start = engine::Euler(0.0f, 10.0f, 0.0f);
  car.transform().SetRotation(start);
  engine::GameObject& shifter = scene.CreateObject("Shifter");
  auto& input = shifter.AddComponent<InputController>();

  scene.input().PointerDown(100.0f);
  // The step after the press fixes the anchor at 100 before the finger moves.
  test::RunSteps(scene, 1);
  EXPECT_FLOAT_EQ(input.makeShiftPos, 100.0f);
  EXPECT_EQ(shifter.transform().position(), glm::vec3(0.0f)) << "held at the anchor: no move";

  scene.input().PointerMove(350.0f);
  // The offset is measured before the anchor follows: 350 - 100 = 250. The object then shifts by
  // 0.5, and the anchor moves 14 % of the way, by 35 to 135.
  test::RunSteps(scene, 1);
  EXPECT_FLOAT_EQ(input.offset, 250.0f);
  EXPECT_NEAR(shifter.transform().position().x, 0.5f, 1e-6f);
  EXPECT_NEAR(input.makeShiftPos, 100.0f + 250.0f * 0.14f, 1e-3f);
  // The rotation relative to the start, reduced to its size, so the check does not depend on the
  // axis of the tilt.
  const float tilted = glm::angle(glm::inverse(start) * car.transform().rotation());
  EXPECT_GT(tilted, 0.0f);

  scene.input().PointerUp();
  test::RunSteps(scene, 200);
  EXPECT_LT(glm::angle(glm::inverse(start) * car.transform().rotation()), 1e-3f);
}

TEST(InputController, DraggingEitherWayTiltsTheSameWay) {
  float pitch[2];
  // Both targets lie 300 from the anchor at 100, one on each side.
  const float targets[2] = {400.0f, -200.0f};
  for (int i = 0; i < 2; ++i) {
    engine::Scene scene;
    engine::GameObject& car = scene.CreateObject("Car");
    car.SetTag("Car");
    scene.CreateObject("Shifter").AddComponent<InputController>();
    scene.input().PointerDown(100.0f);
    test::RunSteps(scene, 1);
    scene.input().PointerMove(targets[i]);
    test::RunSteps(scene, 1);
    const glm::quat q = car.transform().rotation();
    // q and -q describe the same rotation, so the sign of x alone could mislead; the product with
    // w is the same for both.
    pitch[i] = q.x * q.w;  // sign of the turn about x
  }
  EXPECT_GT(pitch[0], 0.0f);
  EXPECT_GT(pitch[1], 0.0f);
}

TEST(StickController, FollowsThePointerWithinMaxX) {
  engine::Scene scene;
  engine::GameObject& cameraObject = scene.CreateObject("Main Camera");
  cameraObject.SetTag("MainCamera");
  auto& camera = cameraObject.AddComponent<engine::Camera>();
  // In an orthographic view the pointer's world x does not depend on depth, so the 17 units
  // between camera and stick play no part.
  camera.orthographic = true;
  cameraObject.transform().SetPosition({0.0f, 0.0f, -10.0f});
  engine::GameObject& stick = scene.CreateObject("Stick");
  stick.transform().SetPosition({0.0f, 2.0f, 7.0f});
  stick.AddComponent<engine::Rigidbody>();
  auto& controller = stick.AddComponent<StickController>();
  controller.maxX = 2.0f;

  // Only a move is sent, without a press: the stick follows the pointer whether or not it is held
  // down.
  scene.input().PointerMove(static_cast<float>(engine::Screen::width));  // the right edge
  for (int i = 0; i < 120; ++i) {
    scene.RunFrame(1.0f / 60.0f);
    // Checked on every frame, so passing the limit on the way fails too, as does any drift in y or
    // z.
    const glm::vec3 p = stick.transform().position();
    ASSERT_LE(p.x, 2.0f);
    ASSERT_GE(p.x, -2.0f);
    ASSERT_FLOAT_EQ(p.y, 2.0f);
    ASSERT_FLOAT_EQ(p.z, 7.0f);
  }
  EXPECT_NEAR(stick.transform().position().x, 2.0f, 1e-4f);
  // Crossing to the left edge exercises the negative limit and a full reversal from the positive
  // one.
  scene.input().PointerMove(0.0f);
  for (int i = 0; i < 120; ++i) scene.RunFrame(1.0f / 60.0f);
  EXPECT_NEAR(stick.transform().position().x, -2.0f, 1e-4f);
}

TEST(CarEngine, MovesAtItsSpeedPerSecond) {
  const float speeds[] = {5.0f, 0.0f, -3.0f};
  for (float speed : speeds) {
    engine::Scene scene;
    engine::GameObject& o = scene.CreateObject("Mover");
    o.AddComponent<CarEngine>().speed = speed;
    // Sixty frames of 1/60 s make one second, so the distance along z equals the speed: -3 ends at
    // z = -3, and 0 stays put. The tolerance covers rounding summed over the frames.
    for (int i = 0; i < 60; ++i) scene.RunFrame(1.0f / 60.0f);
    EXPECT_NEAR(o.transform().position().z, speed, 1e-3f) << speed;
    EXPECT_FLOAT_EQ(o.transform().position().x, 0.0f);
  }
}

}  // namespace
}  // namespace bm
