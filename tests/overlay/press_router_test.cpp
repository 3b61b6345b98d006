// The press rules the window and the page share, driven directly: which presses click a button,
// which steer, and who holds the pointer when fingers come and go.
#include "platform/overlay/press_router.hpp"

#include <gtest/gtest.h>

#include "overlay/button_scene.hpp"

namespace bm::overlay {
namespace {

using Hover = PressRouter::Hover;

// A 540 x 960 view showing the reference canvas as it is, with a 200 x 100 button at its centre
// (view (270, 480) is on it, (270, 100) is open road) and a 100 x 100 one at the bottom right.
class PressRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::GameObject& canvas = test::MakeCanvas(scene);
    buttonId = test::MakeButton(canvas, "PlayButton", {0.5f, 0.5f}, {0.0f, 0.0f}, {200.0f, 100.0f}, &clicks);
    boostId = test::MakeButton(canvas, "BoostButton", {1.0f, 0.0f}, {-70.0f, 70.0f}, {100.0f, 100.0f}, &boosts);
  }
  bool Steering() { return scene.input().GetMouseButton(); }
  glm::vec2 Pointer() { return {scene.input().pointerX(), scene.input().pointerY()}; }

  static constexpr glm::vec2 kOnButton{270.0f, 480.0f};
  static constexpr glm::vec2 kOffButton{270.0f, 100.0f};
  static constexpr glm::vec2 kOnBoost{470.0f, 890.0f};  // view pixels, y down
  engine::Scene scene;
  engine::ObjectId buttonId, boostId;
  int clicks = 0;
  int boosts = 0;
};

TEST_F(PressRouterTest, APressClicksOnlyWhenReleasedOverTheSameButton) {
  struct Case {
    const char* name;
    bool byFinger;
    glm::vec2 release;
    int clicks;
  };
  const Case cases[] = {
      {"mouse, released on it", false, kOnButton, 1},
      {"mouse, dragged off", false, kOffButton, 0},
      {"finger, released on it", true, kOnButton, 1},
      {"finger, dragged off", true, kOffButton, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clicks = 0;
    PressRouter router(scene, Hover::MovesPointer);
    if (c.byFinger) {
      router.FingerDown(7, kOnButton);
    } else {
      EXPECT_FALSE(router.MouseDown(kOnButton));
    }
    EXPECT_EQ(router.press().count, 1);
    EXPECT_TRUE(router.press().Holds(buttonId));
    if (c.byFinger) {
      router.FingerMove(7, c.release);
    } else {
      router.MouseMove(c.release);
    }
    EXPECT_EQ(router.press().Sunk(buttonId), c.release == kOnButton);
    if (c.byFinger) {
      router.FingerUp(7, c.release);
    } else {
      EXPECT_FALSE(router.MouseUp(c.release));
    }
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(router.press().count, 0);
    // A press on a button never steers.
    EXPECT_FALSE(Steering());
    EXPECT_EQ(scene.input().touchCount(), 0);
  }
}

TEST_F(PressRouterTest, AMouseDragSteersInGamePixelsFromTheBottomLeft) {
  PressRouter router(scene, Hover::MovesPointer);
  EXPECT_TRUE(router.MouseDown(kOffButton));
  EXPECT_TRUE(Steering());
  EXPECT_EQ(Pointer(), glm::vec2(270.0f, 860.0f));
  // Over the button while dragging: still steering, no press.
  router.MouseMove(kOnButton);
  EXPECT_EQ(Pointer(), glm::vec2(270.0f, 480.0f));
  EXPECT_EQ(router.press().count, 0);
  EXPECT_TRUE(router.MouseUp({300.0f, 900.0f}));
  EXPECT_FALSE(Steering());
  EXPECT_EQ(Pointer(), glm::vec2(300.0f, 60.0f));
  EXPECT_EQ(clicks, 0);
}

TEST_F(PressRouterTest, AHoveringMouseMovesThePointerOnlyWhereTheFrontEndSaysSo) {
  for (Hover hover : {Hover::MovesPointer, Hover::Ignored}) {
    engine::Scene fresh;
    PressRouter router(fresh, hover);
    router.MouseMove({100.0f, 960.0f});
    const glm::vec2 pointer{fresh.input().pointerX(), fresh.input().pointerY()};
    EXPECT_EQ(pointer == glm::vec2(100.0f, 0.0f), hover == Hover::MovesPointer);
  }
}

TEST_F(PressRouterTest, TheFirstFingerSteersAndTheNextTakesOverWhenItLifts) {
  PressRouter router(scene, Hover::Ignored);
  router.FingerDown(1, {100.0f, 800.0f});
  router.FingerDown(2, {400.0f, 700.0f});
  EXPECT_EQ(scene.input().touchCount(), 2);
  EXPECT_EQ(Pointer(), glm::vec2(100.0f, 160.0f));
  // The second finger's moves are counted, not steered with.
  router.FingerMove(2, {420.0f, 650.0f});
  EXPECT_EQ(Pointer(), glm::vec2(100.0f, 160.0f));
  router.FingerUp(1, {100.0f, 800.0f});
  EXPECT_TRUE(Steering());
  EXPECT_EQ(Pointer(), glm::vec2(420.0f, 310.0f));
  EXPECT_EQ(scene.input().touchCount(), 1);
  router.FingerUp(2, {420.0f, 650.0f});
  EXPECT_FALSE(Steering());
  EXPECT_EQ(scene.input().touchCount(), 0);
}

TEST_F(PressRouterTest, ASecondFingerOnAButtonPressesItWhileTheFirstSteers) {
  PressRouter router(scene, Hover::Ignored);
  router.FingerDown(1, kOffButton);
  router.FingerDown(2, kOnBoost);
  EXPECT_TRUE(router.press().Sunk(boostId));
  // The steering finger goes on steering, the button's finger is not a touch of the game's.
  router.FingerMove(1, {300.0f, 100.0f});
  EXPECT_TRUE(Steering());
  EXPECT_EQ(Pointer(), glm::vec2(300.0f, 860.0f));
  EXPECT_EQ(scene.input().touchCount(), 1);
  router.FingerUp(2, kOnBoost);
  EXPECT_EQ(boosts, 1);
  EXPECT_TRUE(Steering());
  EXPECT_EQ(Pointer(), glm::vec2(300.0f, 860.0f));
}

TEST_F(PressRouterTest, EveryFingerOnAButtonPressesItsOwn) {
  PressRouter router(scene, Hover::Ignored);
  router.FingerDown(1, kOnButton);
  router.FingerDown(2, kOnBoost);
  router.FingerDown(3, kOnBoost);
  EXPECT_EQ(router.press().count, 3);
  EXPECT_FALSE(Steering());
  router.FingerUp(2, kOnBoost);
  router.FingerUp(1, kOffButton);  // dragged off: no click
  router.FingerUp(3, kOnBoost);
  EXPECT_EQ(boosts, 2);
  EXPECT_EQ(clicks, 0);
}

TEST_F(PressRouterTest, LiftingOneFingerLeavesTheOtherAsItWas) {
  struct Case {
    const char* name;
    glm::vec2 second;  // where the second finger lands
    int64_t lifted;
    bool steering;  // after the lift
    glm::vec2 pointer;
  };
  const Case cases[] = {
      // The second finger lifts: the first steers on, where it is.
      {"second, from a button", kOnBoost, 2, true, {100.0f, 160.0f}},
      {"second, from the road", {400.0f, 700.0f}, 2, true, {100.0f, 160.0f}},
      // The first lifts: a steering second takes over; one on a button never steers.
      {"first, the second on the road", {400.0f, 700.0f}, 1, true, {400.0f, 260.0f}},
      {"first, the second on a button", kOnBoost, 1, false, {100.0f, 160.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Scene& s = scene;
    PressRouter router(s, Hover::Ignored);
    router.FingerDown(1, {100.0f, 800.0f});
    router.FingerDown(2, c.second);
    router.FingerUp(c.lifted, c.lifted == 1 ? glm::vec2(100.0f, 800.0f) : c.second);
    EXPECT_EQ(Steering(), c.steering);
    EXPECT_EQ(Pointer(), c.pointer);
    router.ReleaseAll();
  }
}

TEST_F(PressRouterTest, TheMousePressesWhileAFingerHoldsAButton) {
  PressRouter router(scene, Hover::MovesPointer);
  router.FingerDown(1, kOnBoost);
  EXPECT_FALSE(router.MouseDown(kOnButton));
  EXPECT_TRUE(router.MouseBusy());
  EXPECT_FALSE(router.MouseUp(kOnButton));
  EXPECT_EQ(clicks, 1);
  router.FingerUp(1, kOnBoost);
  EXPECT_EQ(boosts, 1);
}

TEST_F(PressRouterTest, ReleasingAllLetsGoOfDragsFingersAndPresses) {
  PressRouter router(scene, Hover::MovesPointer);
  router.FingerDown(1, kOnButton);            // holds the button
  EXPECT_TRUE(router.MouseDown(kOffButton));  // the mouse steers
  router.FingerDown(2, kOffButton);           // counted, not steering: the mouse has the pointer
  EXPECT_TRUE(Steering());
  router.ReleaseAll();
  EXPECT_EQ(router.press().count, 0);
  EXPECT_FALSE(Steering());
  EXPECT_FALSE(router.MouseBusy());
  EXPECT_EQ(scene.input().touchCount(), 0);
  // The finger that held the button lifts after the release: no click.
  router.FingerUp(1, kOnButton);
  EXPECT_EQ(clicks, 0);
}

TEST_F(PressRouterTest, TheCanvasCanLieInsideTheView) {
  // The canvas in the top 540 x 900 of a 540 x 960 view (a 60-pixel strip kept below it).
  PressRouter router(scene, Hover::Ignored);
  render::CanvasMapping canvas = render::CanvasMapping::Fill({540.0f, 900.0f});
  canvas.origin.y += 60.0f;
  router.SetView({540.0f, 960.0f}, canvas);
  // The button's centre is now 30 pixels higher on the view; its old lower edge is off it.
  router.FingerDown(1, {270.0f, 450.0f});
  router.FingerUp(1, {270.0f, 450.0f});
  EXPECT_EQ(clicks, 1);
  router.FingerDown(2, {270.0f, 505.0f});
  EXPECT_TRUE(Steering());
}

}  // namespace
}  // namespace bm::overlay
