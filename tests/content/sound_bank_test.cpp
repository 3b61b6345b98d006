#include "content/sound_bank.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace bm::content {
namespace {

struct ClipCase {
  Sound sound;
  float minSeconds;
  float maxSeconds;
};

// Short effects, one-shots up to a second and a half, and the two loops.
const ClipCase kClips[] = {
    {Sound::ButtonClick, 0.03f, 0.2f}, {Sound::Buy, 0.2f, 1.0f},           {Sound::Hit1, 0.1f, 0.5f},
    {Sound::Hit2, 0.1f, 0.5f},         {Sound::Hit3, 0.1f, 0.5f},          {Sound::Hit4, 0.1f, 0.5f},
    {Sound::Boost, 0.4f, 1.5f},        {Sound::BlockerSmash, 0.3f, 1.5f},  {Sound::Crash, 0.5f, 2.0f},
    {Sound::AdWatched, 0.5f, 2.0f},    {Sound::StarExplosion, 0.5f, 2.0f}, {Sound::EngineLoop, 0.5f, 4.0f},
    {Sound::MusicLoop, 20.0f, 30.0f},
};

// The jump from the last sample back to the first, against the largest step near the seam.
struct Seam {
  float jump;
  float nearby;
};

Seam SeamOf(const std::vector<float>& s) {
  float nearby = 0.0f;
  for (std::size_t i = 1; i < 256; ++i) {
    nearby = std::max(nearby, std::fabs(s[i] - s[i - 1]));
    nearby = std::max(nearby, std::fabs(s[s.size() - i] - s[s.size() - i - 1]));
  }
  return {std::fabs(s.front() - s.back()), nearby};
}

TEST(SoundBank, EveryClipIsMonoCdRateFiniteAndUnderTheClippingLimit) {
  SoundBank& bank = SoundBank::Shared();
  for (const ClipCase& c : kClips) {
    const audio::AudioClipPtr clip = bank.Get(c.sound);
    ASSERT_NE(clip, nullptr);
    SCOPED_TRACE(clip->name);
    EXPECT_FALSE(clip->name.empty());
    EXPECT_EQ(clip->sampleRate, 44100);
    EXPECT_GE(clip->Length(), c.minSeconds);
    EXPECT_LE(clip->Length(), c.maxSeconds);
    float peak = 0.0f;
    for (const float x : clip->Samples()) {
      ASSERT_TRUE(std::isfinite(x));
      peak = std::max(peak, std::fabs(x));
    }
    EXPECT_LE(peak, SoundBank::kPeak);
    EXPECT_GE(peak, 0.5f);  // loud enough to hear, not a silent placeholder
  }
}

TEST(SoundBank, OneShotsEndInSilence) {
  SoundBank& bank = SoundBank::Shared();
  for (const ClipCase& c : kClips) {
    if (SoundBank::IsLoop(c.sound)) continue;
    const audio::AudioClipPtr clip = bank.Get(c.sound);
    EXPECT_LT(std::fabs(clip->Samples().back()), 0.01f) << clip->name;
    EXPECT_LT(std::fabs(clip->Samples().front()), 0.05f) << clip->name;
  }
}

// The loops join end to start as smoothly as they run anywhere near the seam.
TEST(SoundBank, LoopsAreSeamless) {
  SoundBank& bank = SoundBank::Shared();
  for (const Sound s : {Sound::EngineLoop, Sound::MusicLoop}) {
    ASSERT_TRUE(SoundBank::IsLoop(s));
    const audio::AudioClipPtr clip = bank.Get(s);
    const Seam seam = SeamOf(clip->Samples());
    EXPECT_LE(seam.jump, seam.nearby * 1.5f + 1e-4f) << clip->name;
  }
}

TEST(SoundBank, TheMusicIsSixteenBarsAtOneHundredAndFiftyBeatsAMinute) {
  SoundBank& bank = SoundBank::Shared();
  EXPECT_EQ(bank.Get(Sound::MusicLoop)->Samples().size(), 16u * 4u * 17640u);
  EXPECT_EQ(bank.Get(Sound::EngineLoop)->Samples().size(), 2u * 44100u);
}

// The music keeps playing: no stretch of a beat or longer falls silent.
TEST(SoundBank, TheMusicNeverDropsOut) {
  SoundBank& bank = SoundBank::Shared();
  const std::vector<float>& s = bank.Get(Sound::MusicLoop)->Samples();
  const std::size_t beat = 17640;
  for (std::size_t start = 0; start + beat <= s.size(); start += beat) {
    float peak = 0.0f;
    for (std::size_t i = start; i < start + beat; ++i) peak = std::max(peak, std::fabs(s[i]));
    EXPECT_GT(peak, 0.2f) << "beat " << start / beat;
  }
}

// Upward zero crossings per second in the first tenth of a second: a rough pitch.
double Brightness(const std::vector<float>& s) {
  int crossings = 0;
  for (std::size_t i = 1; i < 4410 && i < s.size(); ++i) crossings += s[i - 1] < 0.0f && s[i] >= 0.0f;
  return crossings * 10.0;
}

TEST(SoundBank, HitSoundsRiseInPitch) {
  SoundBank& bank = SoundBank::Shared();
  double previous = 0.0;
  for (int i = 0; i < SoundBank::kHitSounds; ++i) {
    const double pitch = Brightness(bank.Hit(i)->Samples());
    EXPECT_GT(pitch, previous) << "hit " << i;
    previous = pitch;
  }
}

TEST(SoundBank, ClipsAreBuiltOnceAndTheSameEveryTime) {
  SoundBank a, b;
  EXPECT_EQ(a.Get(Sound::Crash), a.Get(Sound::Crash));
  EXPECT_NE(a.Get(Sound::Crash), b.Get(Sound::Crash));
  EXPECT_EQ(a.Get(Sound::Crash)->Samples(), b.Get(Sound::Crash)->Samples());
  EXPECT_EQ(a.Get(Sound::StarExplosion)->Samples(), b.Get(Sound::StarExplosion)->Samples());
  EXPECT_EQ(&SoundBank::Shared(), &SoundBank::Shared());
}

TEST(SoundBank, HitIndicesWrapAndCountHasNoClip) {
  SoundBank& bank = SoundBank::Shared();
  EXPECT_EQ(bank.Hit(-1), bank.Get(Sound::Hit4));
  EXPECT_EQ(bank.Hit(SoundBank::kHitSounds), bank.Get(Sound::Hit1));
  EXPECT_EQ(bank.Get(Sound::Count), nullptr);
  EXPECT_EQ(bank.Get(static_cast<Sound>(99)), nullptr);
}

TEST(SoundBank, EverySoundIsItsOwn) {
  SoundBank& bank = SoundBank::Shared();
  for (std::size_t i = 0; i < std::size(kClips); ++i) {
    for (std::size_t j = i + 1; j < std::size(kClips); ++j) {
      EXPECT_NE(bank.Get(kClips[i].sound)->name, bank.Get(kClips[j].sound)->name);
      EXPECT_NE(bank.Get(kClips[i].sound)->Samples(), bank.Get(kClips[j].sound)->Samples());
    }
  }
}

// A clip's length is given before it is made, so it must be what its recipe makes; and a
// headless game, which only asks how long a sound lasts, never makes one.
TEST(SoundBank, ClipsAreMadeOnFirstUseAtTheLengthTheyWereGiven) {
  SoundBank fresh;
  for (const ClipCase& c : kClips) {
    const audio::AudioClipPtr clip = fresh.Get(c.sound);
    ASSERT_NE(clip, nullptr);
    SCOPED_TRACE(clip->name);
    EXPECT_FALSE(clip->Ready());
    EXPECT_EQ(SoundBank::Synthesize(c.sound).size(), clip->Frames());
    EXPECT_EQ(clip->Samples().size(), clip->Frames());
    EXPECT_TRUE(clip->Ready());
    EXPECT_EQ(fresh.Get(c.sound), clip) << "kept once made";
  }
}

}  // namespace
}  // namespace bm::content
