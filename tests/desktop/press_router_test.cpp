// The press rules the window and the page share, driven directly: which presses click a button,
// which steer, and who holds the pointer when fingers come and go.
#include "platform/render/press_router.hpp"

#include <gtest/gtest.h>

#include "platform/engine/game_object.hpp"
#include "platform/ui/widgets.hpp"

namespace bm::render {
namespace {

using Hover = PressRouter::Hover;

// A 540 x 960 view showing the reference canvas as it is, with a 200 x 100 button at its centre:
// view (270, 480) is on it, (270, 100) is open road.
class PressRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<ui::Rect>().stretch = true;
    auto& button = scene.CreateObject("PlayButton", &canvas);
    button.AddComponent<ui::Rect>().size = {200.0f, 100.0f};
    button.AddComponent<ui::Image>();
    button.AddComponent<ui::Button>().AddListener([this] { ++clicks; });
    buttonId = button.id();
  }
  bool Steering() { return scene.input().GetMouseButton(); }
  glm::vec2 Pointer() { return {scene.input().pointerX(), scene.input().pointerY()}; }

  static constexpr glm::vec2 kOnButton{270.0f, 480.0f};
  static constexpr glm::vec2 kOffButton{270.0f, 100.0f};
  engine::Scene scene;
  engine::ObjectId buttonId;
  int clicks = 0;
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
    EXPECT_TRUE(router.press().held);
    EXPECT_EQ(router.press().button, buttonId);
    if (c.byFinger) {
      router.FingerMove(7, c.release);
    } else {
      router.MouseMove(c.release);
    }
    EXPECT_EQ(router.press().over, c.release == kOnButton);
    if (c.byFinger) {
      router.FingerUp(7, c.release);
    } else {
      EXPECT_FALSE(router.MouseUp(c.release));
    }
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_FALSE(router.press().held);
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
  EXPECT_FALSE(router.press().held);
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

TEST_F(PressRouterTest, OnlyAFirstFingerThatMayPressTakesAButton) {
  struct Case {
    const char* name;
    bool fingerAlreadyDown;
    bool mayPress;
  };
  const Case cases[] = {
      {"a second finger", true, true},
      {"a finger while another screen holds one", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PressRouter router(scene, Hover::Ignored);
    if (c.fingerAlreadyDown) router.FingerDown(1, kOffButton);
    router.FingerDown(2, kOnButton, c.mayPress);
    EXPECT_FALSE(router.press().held);
    EXPECT_TRUE(Steering());
    router.ReleaseAll();
  }
  EXPECT_EQ(clicks, 0);
}

TEST_F(PressRouterTest, ReleasingAllLetsGoOfDragsFingersAndPresses) {
  PressRouter router(scene, Hover::MovesPointer);
  router.FingerDown(1, kOnButton);  // holds the button
  EXPECT_TRUE(router.MouseBusy());
  EXPECT_FALSE(router.MouseDown(kOffButton));  // a mouse press while a finger holds a button is ignored
  router.FingerDown(2, kOffButton);            // steers
  EXPECT_TRUE(Steering());
  router.ReleaseAll();
  EXPECT_FALSE(router.press().held);
  EXPECT_FALSE(Steering());
  EXPECT_EQ(scene.input().touchCount(), 0);
  EXPECT_TRUE(router.FirstFingerFree());
  // The finger that held the button lifts after the release: no click.
  router.FingerUp(1, kOnButton);
  EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace bm::render
