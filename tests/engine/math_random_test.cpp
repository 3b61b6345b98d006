// Numeric contracts: the shared generator's bounds, smoothing, rotations and single-precision timing.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/input.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/random.hpp"

namespace bm::engine {
namespace {

// Six buckets share 20000 draws, so each expects about 3333; the floor of 2500 leaves room for
// chance but catches a value that is missing or clearly rarer than the rest.
TEST(Random, IntegerDrawsStayBelowTheUpperBound) {
  Random r(7);
  int seen[6] = {};
  for (int i = 0; i < 20000; ++i) {
    const int v = r.Range(10, 16);
    ASSERT_GE(v, 10);
    ASSERT_LT(v, 16);
    ++seen[v - 10];
  }
  for (int count : seen) EXPECT_GT(count, 2500);
  // A range with nothing in it gives its lower bound: the empty 5..5 and the reversed 5..2 both
  // return 5.
  EXPECT_EQ(r.Range(5, 5), 5);
  EXPECT_EQ(r.Range(5, 2), 5);
}

TEST(Random, RealDrawsReachBothEnds) {
  EXPECT_EQ(Random::UnitFromBits(0), 0.0f);
  // 0xFFFFFF is the largest 24-bit value and must map to exactly 1, so a real range includes its
  // upper end while an integer range excludes it.
  EXPECT_EQ(Random::UnitFromBits(0xFFFFFF), 1.0f);
  Random r(3);
  for (int i = 0; i < 10000; ++i) {
    const float v = r.Range(-8.0f, 1.0f);
    ASSERT_GE(v, -8.0f);
    ASSERT_LE(v, 1.0f);
  }
}

TEST(Random, SameSeedSameSequence) {
  Random a(42);
  Random b(42);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.NextU32(), b.NextU32());
}

TEST(SmoothDamp, CruisesAtAbout0644UnitsPerStepTenAhead) {
  glm::vec3 pos(5, 0, 0);
  glm::vec3 vel(0);
  float step = 0.0f;
  for (int i = 0; i < 200; ++i) {
    // The target is set ten units ahead of the current position on each pass, so the gap does not
    // close and vel, carried from call to call, settles: 0.644 per 0.02 s step is 32.2 units per
    // second.
    const glm::vec3 next = SmoothDamp(pos, pos + glm::vec3(0, 0, 10), vel, 0.3f, 0.02f);
    step = next.z - pos.z;
    pos = next;
  }
  EXPECT_NEAR(step, 0.644f, 0.002f);
  EXPECT_FLOAT_EQ(pos.x, 5.0f);
}

TEST(SmoothDamp, ReachesCruisingWithinHalfASecondFromRest) {
  glm::vec3 pos(5, 0, 0);
  glm::vec3 vel(0);
  float first = 0.0f;
  float step = 0.0f;
  for (int i = 0; i < 25; ++i) {  // 0.5 s of 0.02 s steps
    const glm::vec3 next = SmoothDamp(pos, pos + glm::vec3(0, 0, 10), vel, 0.3f, 0.02f);
    step = next.z - pos.z;
    if (i == 0) first = step;
    pos = next;
  }
  EXPECT_LT(first, 0.2f) << "it starts from rest";
  EXPECT_NEAR(step, 0.644f, 0.003f);
}

TEST(SmoothDamp, NeverOvershoots) {
  for (float smooth : {0.0f, 0.01f, 0.3f, 2.0f}) {
    glm::vec3 pos(0);
    // 50 units per second for 0.02 s is 1 unit, the whole distance to the target, so even the
    // first step could carry past it.
    glm::vec3 vel(50, 0, 0);  // already racing toward the target
    const glm::vec3 target(1, 0, 0);
    for (int i = 0; i < 300; ++i) {
      pos = SmoothDamp(pos, target, vel, smooth, 0.02f);
      ASSERT_LE(pos.x, 1.0f) << "smoothTime " << smooth;
    }
  }
}

TEST(Rotations, EulerRoundTripAndYawTurnsTowardPlusX) {
  const glm::quat q = Euler(10, 250, 30);
  const glm::vec3 e = EulerAngles(q);
  EXPECT_NEAR(e.x, 10, 1e-3);
  EXPECT_NEAR(e.y, 250, 1e-3);
  EXPECT_NEAR(e.z, 30, 1e-3);
  const glm::vec3 nose = Euler(0, 30, 0) * glm::vec3(0, 0, 1);
  EXPECT_GT(nose.x, 0.0f);
}

TEST(Rotations, InterpolationsMeetTheirEnds) {
  const glm::quat a = Euler(0, 0, 0);
  const glm::quat b = Euler(0, 90, 0);
  for (auto f : {Slerp, Lerp}) {
    EXPECT_NEAR(EulerAngles(f(a, b, 1.0f)).y, 90.0f, 1e-3);
    EXPECT_NEAR(EulerAngles(f(a, b, 0.5f)).y, 45.0f, 1e-2);
    EXPECT_NEAR(EulerAngles(f(a, b, 7.0f)).y, 90.0f, 1e-3);  // t is clamped
  }
}

TEST(SinglePrecision, TwoSecondCountdownFirstDropsBelowZeroOnThe101stStep) {
  float left = 2.0f;
  int step = 0;
  // In exact arithmetic 100 steps of 0.02 bring 2 to zero, which is not yet below zero; the strict
  // comparison therefore needs one more step.
  while (!(left < 0.0f)) {
    left -= 0.02f;
    ++step;
  }
  EXPECT_EQ(step, 101);
}

TEST(InputClock, PressIsSeenByTheNextFrameAndTheNextStepOnce) {
  Input in;
  in.KeyDown("space");
  EXPECT_TRUE(in.GetKeyDown("space"));  // frame reader
  in.BeginStep();
  EXPECT_TRUE(in.GetKeyDown("space"));
  // EndStep retires the press for later steps and EndFrame retires it for frame readers, while
  // GetKey goes on reporting the key as held.
  in.EndStep();
  in.BeginStep();
  EXPECT_FALSE(in.GetKeyDown("space"));
  in.EndStep();
  in.EndFrame();
  EXPECT_FALSE(in.GetKeyDown("space"));
  EXPECT_TRUE(in.GetKey("space"));
  in.ResetInputAxes();
  EXPECT_FALSE(in.GetKey("space"));
}

}  // namespace
}  // namespace bm::engine
