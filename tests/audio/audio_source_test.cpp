// Audio sources over the null device: what plays, for how long, muted or not, and how often.
#include <gtest/gtest.h>

#include <memory>

#include "platform/audio/audio_device.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm::audio {
namespace {

// Makes a silent clip at 100 frames a second, so half a second becomes 50 zero samples.
AudioClipPtr Clip(float seconds) {
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = 100;
  clip->SetSamples(std::vector<float>(static_cast<size_t>(seconds * 100.0f), 0.0f));
  return clip;
}

class AudioSourceTest : public ::testing::Test {
 protected:
  // Steps the scene in frames of a sixtieth of a second. Adding 0.5 before the cast rounds to the
  // nearest frame, so 0.25 s is 15 frames and 0.3 s is 18, even when the product falls just under
  // a whole number.
  void Seconds(double s) {
    for (int i = 0; i < static_cast<int>(s * 60.0 + 0.5); ++i) scene.RunFrame(1.0f / 60.0f);
  }
  AudioSource& Make(float clipSeconds, bool loop = false) {
    auto& source = scene.CreateObject("source").AddComponent<AudioSource>();
    source.clip = Clip(clipSeconds);
    source.loop = loop;
    return source;
  }
  engine::Scene scene;
};

TEST_F(AudioSourceTest, OneShotPlaysForTheClipLengthThenStops) {
  AudioSource& s = Make(0.5f);
  s.Play();
  Seconds(0.25);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(s.playbackTime(), 0.25, 1e-6);
  // The total is now 0.55 s, past the end of the half-second clip.
  Seconds(0.3);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(s.playbackTime(), 0.0);
}

TEST_F(AudioSourceTest, PlayWhilePlayingRestartsFromTheBeginningAndCounts) {
  AudioSource& s = Make(1.0f, true);
  s.Play();
  Seconds(0.5);
  s.Play();
  // No frame has run since the second Play, so the time must be back at zero.
  EXPECT_NEAR(s.playbackTime(), 0.0, 1e-9);
  EXPECT_EQ(s.plays(), 2);
}

TEST_F(AudioSourceTest, LoopWrapsAndStopEndsIt) {
  AudioSource& s = Make(1.0f, true);
  s.Play();
  Seconds(2.5);
  EXPECT_TRUE(s.isPlaying());
  // After 2.5 s, a loop of one second has wrapped twice and stands halfway through its third pass.
  EXPECT_NEAR(s.playbackTime(), 0.5, 1e-6);
  s.Stop();
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioSourceTest, MuteSilencesWithoutStoppingAndHoldsAcrossPlays) {
  AudioSource& s = Make(1.0f, true);
  s.Play();
  s.SetMute(true);
  Seconds(0.5);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_TRUE(Device().IsMuted(s.voice()));
  // A new Play must keep the mute that was set on the source earlier.
  s.Play();
  EXPECT_TRUE(Device().IsMuted(s.voice()));
  s.SetMute(false);
  EXPECT_FALSE(Device().IsMuted(s.voice()));
  EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsAtCreation) {
  auto& o = scene.CreateObject("music");
  // The object is inactive while the component is added, so the clip and playOnAwake are in place
  // before activation starts the sound.
  o.SetActive(false);
  auto& s = o.AddComponent<AudioSource>();
  s.clip = Clip(1.0f);
  s.playOnAwake = true;
  EXPECT_EQ(s.plays(), 0);
  o.SetActive(true);
  EXPECT_EQ(s.plays(), 1);
}

TEST(NullAudioDevice, VoicesAreIndependentAndForgottenWhenDestroyed) {
  NullAudioDevice device;
  const VoiceId a = device.CreateVoice();
  const VoiceId b = device.CreateVoice();
  device.Play(a, Clip(1.0f), false, 1.0f, 0.0);
  device.SetMute(b, true);
  EXPECT_TRUE(device.IsPlaying(a, 0.5));
  EXPECT_FALSE(device.IsPlaying(b, 0.5));
  EXPECT_FALSE(device.IsMuted(a));
  EXPECT_TRUE(device.IsMuted(b));
  device.DestroyVoice(a);
  EXPECT_FALSE(device.IsPlaying(a, 0.5));
  // A destroyed voice reads as one that has never played.
  EXPECT_EQ(device.Plays(a), 0);
  EXPECT_EQ(device.voiceCount(), 1u);
  // An id never comes back, so a stale one cannot reach a new voice.
  EXPECT_NE(device.CreateVoice(), a);
}

TEST(NullAudioDevice, ASourceOutlivingItsDeviceTouchesNoVoiceOfTheNextOne) {
  engine::Scene scene;
  auto& old = scene.CreateObject("old").AddComponent<AudioSource>();
  // The old source was added under the previous device and the fresh one under this device, so
  // playing the old one must leave the fresh count at zero.
  UseDevice(std::make_unique<NullAudioDevice>());
  auto& fresh = scene.CreateObject("fresh").AddComponent<AudioSource>();
  fresh.clip = Clip(1.0f);
  old.clip = Clip(1.0f);
  old.Play();
  EXPECT_EQ(fresh.plays(), 0);
  EXPECT_FALSE(fresh.isPlaying());
  // Gives up the device installed above, so that later tests do not inherit it.
  UseDevice(nullptr);
}

}  // namespace
}  // namespace bm::audio
