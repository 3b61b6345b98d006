/*
 * Checks the sound synthesis by measuring the samples it makes. Most tests build a tone with a
 * flat envelope, render it into a SampleBuffer, perhaps filter or mix it, and then measure pitch
 * by zero crossings, loudness by peaks, or clicks by the step between neighbouring samples.
 * Because the envelope stays at full level, what is measured comes from the waveform, gain and
 * filter alone. Other tests cover seeded noise, envelope levels, out-of-range arguments, wrapping
 * for loops, and the step from buffer to clip.
 */
#include "platform/audio/synth.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bm::audio {
namespace {

constexpr int kRate = 44100;

// Full level from the first sample to the end of the hold, with no ramps, so a tone's peak can be
// compared directly with its gain.
Envelope Flat() {
  Envelope e;
  e.attack = 0.0f;
  e.decay = 0.0f;
  e.sustain = 1.0f;
  e.release = 0.0f;
  return e;
}

// Leaves the end pitch at its default, which the tests rely on to mean that the pitch does not
// move.
Tone Steady(Waveform wave, float hz, float seconds, float gain = 0.5f) {
  Tone t;
  t.wave = wave;
  t.startHz = hz;
  t.hold = seconds;
  t.gain = gain;
  t.envelope = Flat();
  return t;
}

// Upward zero crossings per second over [from, to) seconds.
double CrossingRate(std::span<const float> s, double from, double to) {
  // The end is clamped to the buffer and the count is divided by the clamped length, so a range
  // reaching past the end still gives a true rate. The start must lie before that end, or the
  // unsigned difference would wrap.
  const auto a = static_cast<std::size_t>(from * kRate);
  const auto b = std::min(s.size(), static_cast<std::size_t>(to * kRate));
  int crossings = 0;
  // Starts one past the first index because each step looks back at the sample before it.
  for (std::size_t i = a + 1; i < b; ++i) {
    if (s[i - 1] < 0.0f && s[i] >= 0.0f) ++crossings;
  }
  return crossings / (static_cast<double>(b - a) / kRate);
}

TEST(NoiseGenerator, IsSeededAndEvenlySpread) {
  NoiseGenerator a(7), b(7), c(8);
  std::vector<float> first, second;
  bool differs = false;
  double sum = 0.0;
  for (int i = 0; i < 20000; ++i) {
    const float x = a.Next();
    EXPECT_EQ(x, b.Next());
    differs |= x != c.Next();
    ASSERT_GE(x, -1.0f);
    ASSERT_LT(x, 1.0f);
    sum += x;
  }
  EXPECT_TRUE(differs);
  // The mean of 20000 even values in [-1, 1) strays by about 0.004, so 0.02 leaves ample room.
  EXPECT_NEAR(sum / 20000.0, 0.0, 0.02);
  NoiseGenerator zero(0);  // a zero seed must not lock the generator at zero
  EXPECT_NE(zero.Next(), zero.Next());
}

TEST(Envelope, FollowsAttackDecaySustainRelease) {
  Envelope e;
  e.attack = 0.1f;
  e.decay = 0.2f;
  e.sustain = 0.5f;
  e.release = 0.4f;
  struct Case {
    float t, hold, level;
  };
  // With a hold of 1, time 0.05 is halfway up the attack (0.5), 0.2 halfway down the decay (0.75)
  // and 1.2 halfway through the release (0.25). The case held for 0.05 is let go during the attack
  // at level 0.5; after another 0.05 of the 0.4 release it has lost an eighth, which leaves
  // 0.4375.
  for (const Case c : {Case{0.0f, 1.0f, 0.0f}, Case{0.05f, 1.0f, 0.5f}, Case{0.1f, 1.0f, 1.0f}, Case{0.2f, 1.0f, 0.75f},
                       Case{0.5f, 1.0f, 0.5f}, Case{1.2f, 1.0f, 0.25f}, Case{1.4f, 1.0f, 0.0f}, Case{5.0f, 1.0f, 0.0f},
                       Case{0.1f, 0.05f, 0.4375f}, Case{-1.0f, 1.0f, 0.0f}}) {
    EXPECT_NEAR(e.Level(c.t, c.hold), c.level, 1e-4f) << c.t << " held " << c.hold;
  }
  e.percussive = true;
  // Time 0.3 is one decay time past the attack, where a percussive envelope has fallen to 1/e,
  // about 0.37, instead of resting at the sustain level.
  EXPECT_NEAR(e.Level(0.3f, 1.0f), std::exp(-1.0f), 1e-4f);
}

TEST(SampleBuffer, SizesFollowSecondsAndRate) {
  EXPECT_EQ(SampleBuffer(kRate, 1.5f).Size(), 66150u);
  EXPECT_EQ(SampleBuffer(8000, 0.25f).Size(), 2000u);
  EXPECT_EQ(SampleBuffer(kRate, -3.0f).Size(), 0u);
  // A buffer without samples must pass through tones, normalising and even the circular filter
  // without reading a sample or dividing by a zero peak.
  SampleBuffer empty(kRate, 0.0f);
  empty.AddTone(0.0f, Steady(Waveform::Sine, 440, 1));
  empty.NormalizeTo(0.9f);
  empty.LowPass(100.0f, true);
  EXPECT_EQ(empty.Peak(), 0.0f);
}

TEST(SampleBuffer, WildArgumentsStayInBounds) {
  // The length is capped at kMaxSeconds before it becomes a size, since converting so large a
  // float directly would be undefined.
  EXPECT_EQ(SampleBuffer(100, 1e30f).Size(), static_cast<std::size_t>(SampleBuffer::kMaxSeconds * 100));
  SampleBuffer b(kRate, 0.5f);
  const float nan = std::nanf("");
  Tone wild = Steady(Waveform::Square, nan, 0.1f);
  b.AddTone(0.0f, wild);  // a tone without a pitch is silent, not garbage
  for (const float x : b.Samples()) ASSERT_TRUE(std::isfinite(x));
  // Besides values that are no usable time, the list has a tone that begins before the buffer
  // (-0.05) and one that runs past its end (0.45 + 0.1 against 0.5).
  for (const float at : {nan, 1e30f, -1e30f, -0.05f, 0.45f}) {
    b.AddTone(at, Steady(Waveform::Sine, 300.0f, 0.1f), false);
    b.AddTone(at, Steady(Waveform::Sine, 300.0f, 0.1f), true);
  }
  // Source and target are the same buffer here, with a huge offset and wrapping on top.
  b.Mix(b, 1e20f, 1.0f, true);
  b.FadeIn(1e30f);
  b.FadeOut(-5.0f);
  for (const float x : b.Samples()) ASSERT_TRUE(std::isfinite(x));
  // Shows that valid tones did sound, so the finite checks did not pass on mere silence.
  EXPECT_GT(b.Peak(), 0.0f);
}

TEST(SampleBuffer, OscillatorsPlayTheirPitch) {
  for (const Waveform w : {Waveform::Sine, Waveform::Square, Waveform::Saw, Waveform::Triangle}) {
    SampleBuffer b(kRate, 1.0f);
    b.AddTone(0.0f, Steady(w, 440.0f, 1.0f));
    // Each waveform crosses zero upwards once a cycle, so the crossing rate is the pitch.
    EXPECT_NEAR(CrossingRate(b.Samples(), 0.0, 1.0), 440.0, 3.0) << static_cast<int>(w);
    EXPECT_LE(b.Peak(), 0.5f * 1.3f);
    EXPECT_GE(b.Peak(), 0.45f);
  }
}

TEST(SampleBuffer, SquareDutySetsTheShareOfHighSamples) {
  for (const float duty : {0.125f, 0.25f, 0.5f}) {
    SampleBuffer b(kRate, 1.0f);
    Tone t = Steady(Waveform::Square, 100.0f, 1.0f);
    t.duty = duty;
    b.AddTone(0.0f, t);
    const auto high = std::count_if(b.Samples().begin(), b.Samples().end(), [](float x) { return x > 0.0f; });
    // For a duty of 0.125, about 5512 of the 44100 samples should be above zero.
    EXPECT_NEAR(static_cast<double>(high) / static_cast<double>(b.Size()), duty, 0.01);
  }
}

TEST(SampleBuffer, PitchSweepsFromStartToEnd) {
  SampleBuffer b(kRate, 1.0f);
  Tone t = Steady(Waveform::Sine, 200.0f, 1.0f);
  t.endHz = 800.0f;
  b.AddTone(0.0f, t);
  // The expected rates fit a sweep that moves by equal ratios: 200 times 4^0.05 is about 214 in
  // the middle of the first window, and 200 times 4^0.95 is about 746 in the middle of the last.
  EXPECT_NEAR(CrossingRate(b.Samples(), 0.0, 0.1), 215.0, 20.0);
  EXPECT_NEAR(CrossingRate(b.Samples(), 0.9, 1.0), 748.0, 30.0);
}

TEST(SampleBuffer, TonesStartWhereAskedAndWrapOnlyWhenAsked) {
  SampleBuffer plain(kRate, 1.0f);
  // The tone lasts from 0.8 s to 1.2 s in a buffer of one second. Wrapped, its last 0.2 s land at
  // the start, which is why sample 100 sounds while 0.3 s stays silent.
  plain.AddTone(0.8f, Steady(Waveform::Square, 100.0f, 0.4f));
  const auto start = static_cast<std::size_t>(0.8 * kRate);
  EXPECT_EQ(plain.Samples()[start - 1], 0.0f);
  EXPECT_NE(plain.Samples()[start + 10], 0.0f);
  EXPECT_EQ(plain.Samples()[100], 0.0f);  // the part past the end is dropped
  SampleBuffer wrapped(kRate, 1.0f);
  wrapped.AddTone(0.8f, Steady(Waveform::Square, 100.0f, 0.4f), true);
  EXPECT_NE(wrapped.Samples()[100], 0.0f);  // ... or comes in at the start
  EXPECT_EQ(wrapped.Samples()[static_cast<std::size_t>(0.3 * kRate)], 0.0f);
}

// A tone of whole cycles over a wrapped buffer joins its end to its start without a click.
TEST(SampleBuffer, WrappedWholeCyclesLoopSeamlessly) {
  SampleBuffer b(kRate, 1.0f);
  b.AddTone(0.37f, Steady(Waveform::Sine, 50.0f, 1.0f), true);
  const std::span<const float> s = b.Samples();
  // The steepest step of a sine is its amplitude times 2 pi f over the rate, here about 0.0036. A
  // larger step between neighbours, or across the seam from last to first, would be a click.
  const float maxStep = 0.5f * 2.0f * 3.1416f * 50.0f / kRate;
  EXPECT_LE(std::fabs(s.front() - s.back()), maxStep * 1.01f);
  for (std::size_t i = 1; i < s.size(); ++i) ASSERT_LE(std::fabs(s[i] - s[i - 1]), maxStep * 1.01f) << i;
}

TEST(SampleBuffer, LowPassDampsHighPitchesMoreThanLowOnes) {
  auto filtered = [](float hz) {
    SampleBuffer b(kRate, 0.5f);
    // The tone has gain 1, so the peak after filtering reads directly as the share the filter lets
    // through.
    b.AddTone(0.0f, Steady(Waveform::Sine, hz, 0.5f, 1.0f));
    b.LowPass(500.0f);
    float steady = 0.0f;  // past the filter's warm-up
    for (std::size_t i = b.Size() / 2; i < b.Size(); ++i) steady = std::max(steady, std::fabs(b.Samples()[i]));
    return steady;
  };
  EXPECT_GT(filtered(100.0f), 0.95f);
  EXPECT_LT(filtered(8000.0f), 0.1f);
}

TEST(SampleBuffer, HighPassRemovesASteadyOffset) {
  SampleBuffer b(kRate, 1.0f);
  for (float& x : b.Samples()) x = 0.5f;
  b.HighPass(50.0f);
  EXPECT_LT(std::fabs(b.Samples().back()), 1e-3f);
}

// A circular filter starts from the state the end of the buffer leaves, so a loop does not
// begin with the filter's warm-up.
TEST(SampleBuffer, CircularFiltersHaveNoWarmUp) {
  SampleBuffer linear(kRate, 1.0f), circular(kRate, 1.0f);
  for (float& x : linear.Samples()) x = 1.0f;
  for (float& x : circular.Samples()) x = 1.0f;
  // A cut-off this low reacts slowly, so the plain filter's first sample is still near zero
  // although the input is 1 throughout.
  linear.LowPass(20.0f);
  circular.LowPass(20.0f, true);
  EXPECT_LT(linear.Samples()[0], 0.01f);
  EXPECT_NEAR(circular.Samples()[0], 1.0f, 1e-4f);
  EXPECT_NEAR(circular.Samples().back(), 1.0f, 1e-4f);
}

TEST(SampleBuffer, LowPassSweepOpensUp) {
  SampleBuffer b(kRate, 1.0f);
  b.AddTone(0.0f, Steady(Waveform::Sine, 3000.0f, 1.0f, 1.0f));
  // The cut-off passes the tone's 3000 Hz on its way up, so the tone is damped early and comes
  // through late.
  b.LowPassSweep(100.0f, 10000.0f);
  float early = 0.0f, late = 0.0f;
  // Skips the first 1000 samples, so the filter's start is not measured.
  for (std::size_t i = 0; i < 4000; ++i) early = std::max(early, std::fabs(b.Samples()[i + 1000]));
  for (std::size_t i = 0; i < 4000; ++i) late = std::max(late, std::fabs(b.Samples()[b.Size() - 1 - i]));
  EXPECT_LT(early, 0.1f);
  EXPECT_GT(late, 0.8f);
}

TEST(SampleBuffer, MixAddsAnotherBufferAtAnOffset) {
  SampleBuffer a(kRate, 1.0f), b(kRate, 0.1f);
  for (float& x : b.Samples()) x = 0.25f;
  // The samples of 0.25 at gain 2 give 0.5 between 0.5 s and 0.6 s, with silence on both sides.
  a.Mix(b, 0.5f, 2.0f);
  EXPECT_EQ(a.Samples()[static_cast<std::size_t>(0.5 * kRate) - 1], 0.0f);
  EXPECT_FLOAT_EQ(a.Samples()[static_cast<std::size_t>(0.55 * kRate)], 0.5f);
  EXPECT_EQ(a.Samples()[static_cast<std::size_t>(0.7 * kRate)], 0.0f);
  SampleBuffer half(kRate / 2, 0.1f);  // another rate is resampled to this one
  for (float& x : half.Samples()) x = 1.0f;
  SampleBuffer c(kRate, 1.0f);
  c.Mix(half, 0.0f, 1.0f);
  // The source lasts 0.1 s at half the rate. Copied sample by sample it would end at 0.05 s, so a
  // value at 0.09 s and none at 0.11 s show that its duration is kept.
  EXPECT_EQ(c.Samples()[static_cast<std::size_t>(0.09 * kRate)], 1.0f);
  EXPECT_EQ(c.Samples()[static_cast<std::size_t>(0.11 * kRate)], 0.0f);
}

TEST(SampleBuffer, NormalizeFadesAndClip) {
  SampleBuffer b(kRate, 0.5f);
  b.AddTone(0.0f, Steady(Waveform::Saw, 300.0f, 0.5f, 0.2f));
  b.NormalizeTo(0.9f);
  EXPECT_NEAR(b.Peak(), 0.9f, 1e-5f);
  b.FadeIn(0.1f);
  b.FadeOut(0.1f);
  EXPECT_EQ(b.Samples().front(), 0.0f);
  EXPECT_LT(std::fabs(b.Samples().back()), 1e-4f);
  const AudioClip clip = b.ToClip("saw");
  EXPECT_EQ(clip.name, "saw");
  EXPECT_EQ(clip.sampleRate, kRate);
  EXPECT_EQ(clip.Samples().size(), b.Size());
  EXPECT_NEAR(clip.Length(), 0.5f, 1e-6f);
  SampleBuffer silent(kRate, 0.1f);
  // A peak of zero gives no scale factor, so silence must stay silence.
  silent.NormalizeTo(0.9f);
  EXPECT_EQ(silent.Peak(), 0.0f);
}

TEST(SampleBuffer, NoiseToneIsDeterministicAndPitchedByItsRate) {
  auto render = [](uint32_t seed, float hz) {
    SampleBuffer b(kRate, 0.2f);
    Tone t = Steady(Waveform::Noise, hz, 0.2f);
    t.seed = seed;
    b.AddTone(0.0f, t);
    // Copied out because the span points into the buffer, which ends with the lambda.
    return std::vector<float>(b.Samples().begin(), b.Samples().end());
  };
  EXPECT_EQ(render(3, kRate), render(3, kRate));
  EXPECT_NE(render(3, kRate), render(4, kRate));
  // Noise that changes value 1000 times a second holds each value for about 44 samples.
  const std::vector<float> slow = render(3, 1000.0f);
  int changes = 0;
  for (std::size_t i = 1; i < slow.size(); ++i) changes += slow[i] != slow[i - 1];
  // A thousand changes a second over 0.2 s make 200.
  EXPECT_NEAR(changes, 200, 3);
}

TEST(Midi, NotesMapToEqualTemperament) {
  EXPECT_FLOAT_EQ(MidiToHz(69), 440.0f);
  // Twelve notes double the pitch, so note 60, nine below 69, is 440 times 2^(-9/12), and note 81
  // is twice 440.
  EXPECT_NEAR(MidiToHz(60), 261.63f, 0.01f);
  EXPECT_NEAR(MidiToHz(81), 880.0f, 1e-3f);
}

}  // namespace
}  // namespace bm::audio
