// The 3D scene's resolution follows the frame time: down at once when frames are slow, back up
// after a long run of fast ones, never back to a level given up twice.
#include <gtest/gtest.h>

#include "platform/render/dynamic_resolution.hpp"

namespace bm::render {
namespace {

void Frames(DynamicResolution& r, int count, double ms) {
  for (int i = 0; i < count; ++i) r.AddFrame(ms);
}

TEST(DynamicResolution, StartsSharpAndMultisampledAndStaysSoWhileFramesAreFast) {
  DynamicResolution r;
  EXPECT_EQ(r.current().scale, 1.0f);
  EXPECT_TRUE(r.current().multisample);
  Frames(r, 2000, 16.7);
  EXPECT_EQ(r.level(), 0u);
}

TEST(DynamicResolution, SlowFramesTurnMultisamplingOffFirstThenShrinkDownToHalf) {
  DynamicResolution r;
  Frames(r, 8, 40.0);
  EXPECT_EQ(r.level(), 1u);
  EXPECT_EQ(r.current().scale, 1.0f);
  EXPECT_FALSE(r.current().multisample);
  Frames(r, 8, 40.0);
  EXPECT_EQ(r.current().scale, 0.85f);
  Frames(r, 200, 40.0);
  EXPECT_EQ(r.current().scale, 0.5f) << "the bottom of the ladder";
  EXPECT_FALSE(r.current().multisample);
}

TEST(DynamicResolution, OneSlowFrameInAWindowIsForgivenTwoAreNot) {
  const struct {
    int slow;
    size_t level;
  } cases[] = {{1, 0u}, {2, 1u}};
  for (const auto& c : cases) {
    DynamicResolution r;
    Frames(r, 20, 12.0);
    for (int i = 0; i < c.slow; ++i) {
      r.AddFrame(40.0);
      Frames(r, 5, 12.0);
    }
    EXPECT_EQ(r.level(), c.level) << c.slow << " slow frames";
  }
}

TEST(DynamicResolution, AFrameRateJustUnderTheStepDownHoldsAndJustOverSteps) {
  const struct {
    double ms;
    bool stepsDown;
  } cases[] = {{21.5, false}, {23.0, true}};
  for (const auto& c : cases) {
    DynamicResolution r;
    Frames(r, 100, c.ms);
    EXPECT_EQ(r.level() > 0, c.stepsDown) << c.ms << " ms frames";
  }
}

TEST(DynamicResolution, StallsAreNotCountedAsDrawing) {
  DynamicResolution r;
  Frames(r, 20, 12.0);
  Frames(r, 5, 1000.0);  // a hidden tab, a long load
  r.AddFrame(0.0);
  EXPECT_EQ(r.level(), 0u);
}

TEST(DynamicResolution, StepsBackUpAfterALongRunOfFastFrames) {
  DynamicResolution r;
  Frames(r, 16, 40.0);
  ASSERT_EQ(r.level(), 2u);
  Frames(r, 599, 10.0);
  EXPECT_EQ(r.level(), 2u) << "one frame short";
  r.AddFrame(10.0);
  EXPECT_EQ(r.level(), 1u);
  // A frame at 18 ms or over starts the run again.
  Frames(r, 300, 10.0);
  r.AddFrame(18.0);
  Frames(r, 599, 10.0);
  EXPECT_EQ(r.level(), 1u);
  r.AddFrame(10.0);
  EXPECT_EQ(r.level(), 0u);
}

TEST(DynamicResolution, NeverReturnsToALevelGivenUpTwice) {
  DynamicResolution r;
  Frames(r, 8, 40.0);  // gives up level 0 once
  Frames(r, 600, 10.0);
  ASSERT_EQ(r.level(), 0u);
  Frames(r, 8, 40.0);  // and twice
  ASSERT_EQ(r.level(), 1u);
  Frames(r, 5000, 10.0);
  EXPECT_EQ(r.level(), 1u);
}

}  // namespace
}  // namespace bm::render
