// The speaker device's mixer: what a voice sounds like as the game plays, stops and mutes it,
// while the game-clock answers stay those of the null device.
#include "platform/desktop/sdl_audio_device.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace bm::desktop {
namespace {

audio::AudioClipPtr Clip(std::vector<float> samples, int rate) {
  auto clip = std::make_shared<audio::AudioClip>();
  clip->name = "test";
  clip->sampleRate = rate;
  clip->samples = std::move(samples);
  return clip;
}

std::vector<float> Mix(SdlAudioDevice& d, int frames) {
  std::vector<float> out(static_cast<size_t>(frames) * 2, 99.0f);
  d.Mix(out.data(), frames);
  return out;
}

class AudioMixer : public ::testing::Test {
 protected:
  void SetUp() override { device->masterVolume = 1.0f; }
  std::unique_ptr<SdlAudioDevice> device = SdlAudioDevice::Unopened(8);
};

TEST_F(AudioMixer, APlayingClipComesOutOnBothChannels) {
  const audio::VoiceId v = device->CreateVoice();
  device->Play(v, Clip({0.1f, 0.2f, 0.3f, 0.4f}, 8), false, 0.5f, 0.0);
  const auto out = Mix(*device, 6);
  const std::vector<float> expected = {0.05f, 0.05f, 0.1f, 0.1f, 0.15f, 0.15f, 0.2f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f};
  ASSERT_EQ(out.size(), expected.size());
  for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-6f) << i;
}

TEST_F(AudioMixer, VoicesAddUpAndLoopsWrap) {
  const audio::VoiceId a = device->CreateVoice();
  const audio::VoiceId b = device->CreateVoice();
  device->Play(a, Clip({0.1f, 0.2f}, 8), true, 1.0f, 0.0);
  device->Play(b, Clip({0.3f}, 8), false, 1.0f, 0.0);
  const auto out = Mix(*device, 5);
  const float left[] = {0.4f, 0.2f, 0.1f, 0.2f, 0.1f};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(out[2 * static_cast<size_t>(i)], left[i], 1e-6f) << i;
}

TEST_F(AudioMixer, MutedAndStoppedVoicesAreSilentButMutedOnesKeepTime) {
  const audio::VoiceId v = device->CreateVoice();
  device->Play(v, Clip(std::vector<float>(100, 0.5f), 8), false, 1.0f, 0.0);
  device->SetMute(v, true);
  for (float s : Mix(*device, 4)) EXPECT_EQ(s, 0.0f);
  device->SetMute(v, false);
  // Four samples went by while muted.
  auto out = Mix(*device, 1);
  EXPECT_NEAR(out[0], 0.5f, 1e-6f);
  EXPECT_TRUE(device->IsMuted(v) == false);
  device->Stop(v);
  for (float s : Mix(*device, 4)) EXPECT_EQ(s, 0.0f);
}

TEST_F(AudioMixer, PlayingAgainRestartsFromTheTop) {
  const audio::VoiceId v = device->CreateVoice();
  const auto clip = Clip({0.1f, 0.2f, 0.3f}, 8);
  device->Play(v, clip, false, 1.0f, 0.0);
  Mix(*device, 2);
  device->Play(v, clip, false, 1.0f, 1.0);
  EXPECT_NEAR(Mix(*device, 1)[0], 0.1f, 1e-6f);
  EXPECT_EQ(device->Plays(v), 2);
}

TEST_F(AudioMixer, AClipAtAnotherRateKeepsItsPitch) {
  // A 4 Hz clip on the 8 Hz output: each sample lasts two output frames.
  const audio::VoiceId v = device->CreateVoice();
  device->Play(v, Clip({0.1f, 0.2f}, 4), false, 1.0f, 0.0);
  const auto out = Mix(*device, 5);
  const float left[] = {0.1f, 0.1f, 0.2f, 0.2f, 0.0f};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(out[2 * static_cast<size_t>(i)], left[i], 1e-6f) << i;
}

TEST_F(AudioMixer, ManyLoudVoicesAreLimitedNotWrapped) {
  for (int i = 0; i < 10; ++i) device->Play(device->CreateVoice(), Clip({1.0f, -1.0f}, 8), true, 1.0f, 0.0);
  const auto out = Mix(*device, 2);
  EXPECT_GT(out[0], 0.8f);
  EXPECT_LE(out[0], 1.0f);
  EXPECT_LT(out[2], -0.8f);
  EXPECT_GE(out[2], -1.0f);
}

TEST_F(AudioMixer, GameClockAnswersMatchTheNullDevice) {
  audio::NullAudioDevice null;
  const audio::VoiceId a = device->CreateVoice();
  const audio::VoiceId b = null.CreateVoice();
  const auto clip = Clip(std::vector<float>(16, 0.2f), 8);  // two seconds
  device->Play(a, clip, false, 1.0f, 10.0);
  null.Play(b, clip, false, 1.0f, 10.0);
  Mix(*device, 100);  // the speakers running ahead changes nothing for the game
  for (double t : {10.0, 10.5, 11.99, 12.0, 13.0}) {
    EXPECT_EQ(device->IsPlaying(a, t), null.IsPlaying(b, t)) << t;
    EXPECT_DOUBLE_EQ(device->Position(a, t), null.Position(b, t)) << t;
  }
  device->DestroyVoice(a);
  EXPECT_FALSE(device->IsPlaying(a, 10.5));
  device->Play(a, clip, false, 1.0f, 11.0);  // unknown ids are ignored
  for (float s : Mix(*device, 2)) EXPECT_EQ(s, 0.0f);
}

}  // namespace
}  // namespace bm::desktop
