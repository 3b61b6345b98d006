// Where the safe area, the banner and the game's canvas go on screens of several shapes.
#include "platform/overlay/screen_frame.hpp"

#include <gtest/gtest.h>

namespace bm::overlay {
namespace {

ScreenFrame Frame(glm::vec2 view, Insets insets = {}, bool banner = false, bool handheld = false) {
  ScreenShape shape;
  shape.view = view;
  shape.insets = insets;
  shape.bannerShown = banner;
  shape.handheld = handheld;
  return ScreenFrame(shape);
}

TEST(ScreenFrame, TheBannerDocksToTheBottomOfTheSafeAreaAndTheCanvasStaysAboveIt) {
  struct Case {
    const char* name;
    glm::vec2 view;
    Insets insets;
    ViewBox banner;  // view pixels, y up
    float canvasBottom;
  };
  const Case cases[] = {
      // 360 wide: the reference scale is 2/3, so the banner is 312 x 48 and the gap 4.
      {"a tall phone", {360, 740}, {}, {{24, 0}, {336, 48}}, 52},
      {"a home bar", {390, 844}, {47, 0, 34, 0}, {{26, 34}, {364, 86}}, 90.333f},
      {"the reference window", {540, 960}, {}, {{36, 0}, {504, 72}}, 78},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScreenFrame f = Frame(c.view, c.insets, true);
    EXPECT_NEAR(f.banner().min.x, c.banner.min.x, 0.01f);
    EXPECT_NEAR(f.banner().min.y, c.banner.min.y, 0.01f);
    EXPECT_NEAR(f.banner().max.x, c.banner.max.x, 0.01f);
    EXPECT_NEAR(f.banner().max.y, c.banner.max.y, 0.01f);
    EXPECT_NEAR(f.canvasArea().min.y, c.canvasBottom, 0.01f);
    // The canvas's lowest reference pixel lands on the area's bottom.
    EXPECT_NEAR(f.game().ToTarget({0, 0}).y, c.canvasBottom, 0.01f);
  }
}

TEST(ScreenFrame, WithoutABannerTheCanvasFillsTheSafeArea) {
  const ScreenFrame f = Frame({390, 844}, {47, 0, 34, 0});
  EXPECT_EQ(f.canvasArea().min, glm::vec2(0, 34));
  EXPECT_EQ(f.canvasArea().max, glm::vec2(390, 797));
  // The top of the canvas is the bottom of the notch; full-screen panels reach the real edges.
  EXPECT_NEAR(f.game().ToTarget(glm::vec2(0, f.game().size.y)).y, 797.0f, 0.01f);
  EXPECT_NEAR(f.game().ToTarget(f.bleed().min).y, 0.0f, 0.01f);
  EXPECT_NEAR(f.game().ToTarget(f.bleed().max).y, 844.0f, 0.01f);
}

TEST(ScreenFrame, InsetsLargerThanTheScreenLeaveAPixel) {
  const ScreenFrame f = Frame({100, 200}, {500, 500, 500, 500}, true);
  EXPECT_GE(f.safe().size().x, 1.0f);
  EXPECT_GE(f.safe().size().y, 1.0f);
  EXPECT_GE(f.canvasArea().size().y, 1.0f);
}

TEST(ScreenFrame, OnlyAHandheldOnItsSideWithTextTooSmallAsksToBeTurnedUpright) {
  struct Case {
    const char* name;
    glm::vec2 view;
    bool handheld;
    bool upright;
  };
  const Case cases[] = {
      {"a phone on its side", {740, 360}, true, true},
      // 640 pixels high: the smallest (18-pixel) text is 12 pixels, just readable; 639: just not.
      {"a tablet on its side, 640 high", {1280, 640}, true, false},
      {"a tablet on its side, 639 high", {1280, 639}, true, true},
      {"a phone held upright", {360, 740}, true, false},
      {"a desktop window on its side", {740, 360}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Frame(c.view, {}, false, c.handheld).wantsUpright(), c.upright);
  }
}

}  // namespace
}  // namespace bm::overlay
