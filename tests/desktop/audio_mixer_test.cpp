// The speaker device's mixer: what a voice sounds like as the game plays, stops and mutes it,
// while the game-clock answers stay those of the null device.
#include "platform/desktop/sdl_audio_device.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <thread>

#include "desktop_test_support.hpp"

namespace bm::desktop {
namespace {

audio::AudioClipPtr Clip(std::vector<float> samples, int rate) {
  auto clip = std::make_shared<audio::AudioClip>();
  clip->name = "test";
  clip->sampleRate = rate;
  clip->SetSamples(std::move(samples));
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

TEST_F(AudioMixer, AHeldDeviceIsSilentAndGoesOnWhereItStopped) {
  const audio::VoiceId v = device->CreateVoice();
  device->Play(v, Clip({0.1f, 0.2f, 0.3f, 0.4f}, 8), false, 1.0f, 0.0);
  EXPECT_NEAR(Mix(*device, 1)[0], 0.1f, 1e-6f);
  device->Hold(true);
  for (float s : Mix(*device, 2)) EXPECT_EQ(s, 0.0f);
  device->Hold(false);
  EXPECT_NEAR(Mix(*device, 1)[0], 0.2f, 1e-6f) << "the voice did not stay where it was";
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

// The real output path: SDL's disk driver stands in for the speakers and writes what the device
// sends, so the test hears what a player would.
TEST(SdlAudioOutput, TheOpenedDeviceSendsTheMixAndMutesIt) {
  test::TempFolder dir;
  const std::string file = dir / "speakers.raw";
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  std::unique_ptr<SdlAudioDevice> device = SdlAudioDevice::Open();
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("SDL_DISKAUDIOFILE");
  if (!device) GTEST_SKIP() << "SDL has no disk audio driver here";
  auto written = [&file] {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? uintmax_t{0} : size;
  };
  // Waits until the output has grown past `bytes` (the driver writes in real time).
  auto waitPast = [&written](uintmax_t bytes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (written() <= bytes && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return written() > bytes;
  };

  const audio::VoiceId v = device->CreateVoice();
  device->SetMute(v, true);
  device->Play(v, Clip(std::vector<float>(441, 0.5f), 44100), true, 1.0f, 0.0);
  ASSERT_TRUE(waitPast(32 * 1024));
  // Everything in the file now was mixed while the voice was muted.
  const uintmax_t mutedBytes = written();
  device->SetMute(v, false);
  ASSERT_TRUE(waitPast(mutedBytes + 64 * 1024));
  device.reset();  // closes the device and flushes the file

  std::ifstream in(file, std::ios::binary);
  std::vector<float> samples((written() + sizeof(float) - 1) / sizeof(float), 0.0f);
  in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(written()));
  const size_t muted = static_cast<size_t>(mutedBytes / sizeof(float));
  ASSERT_GT(samples.size(), muted);
  for (size_t i = 0; i < muted; ++i) ASSERT_EQ(samples[i], 0.0f) << "a muted voice sounded at sample " << i;
  float peak = 0.0f;
  for (size_t i = muted; i < samples.size(); ++i) peak = std::max(peak, std::abs(samples[i]));
  // 0.5 at the device's master volume, on both channels.
  EXPECT_NEAR(peak, 0.5f * 0.8f, 0.01f);
}

// A short deferred tone that counts how often its samples are made.
audio::AudioClipPtr CountedTone(std::atomic<int>& made) {
  return audio::AudioClip::Deferred("tone", 44100, 441, [&made] {
    ++made;
    return std::vector<float>(441, 0.5f);
  });
}

// Opened in the background: the voices the game started before the speakers answered are made
// and heard once they do.
TEST(SdlAudioOutput, ABackgroundOpenPlaysWhatWasStartedBeforeItAnswered) {
  test::TempFolder dir;
  const std::string file = dir / "speakers.raw";
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  std::atomic<int> made{0};
  const audio::AudioClipPtr tone = CountedTone(made);
  std::unique_ptr<SdlAudioDevice> device = SdlAudioDevice::OpenInBackground();
  const audio::VoiceId v = device->CreateVoice();
  device->Play(v, tone, true, 1.0f, 0.0);
  EXPECT_TRUE(device->IsPlaying(v, 0.5));  // the game clock answers at once
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!tone->Ready() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const bool ready = tone->Ready();
  device.reset();
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("SDL_DISKAUDIOFILE");
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) GTEST_SKIP() << "SDL has no disk audio driver here";
  EXPECT_TRUE(ready);
  EXPECT_EQ(made.load(), 1);
}

// Without any output the device stays silent and, like the null device, makes no clip at all.
TEST(SdlAudioOutput, ABackgroundOpenThatFindsNoOutputMakesNoClips) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::atomic<int> made{0};
  const audio::AudioClipPtr tone = CountedTone(made);
  std::unique_ptr<SdlAudioDevice> device = SdlAudioDevice::OpenInBackground();
  const audio::VoiceId v = device->CreateVoice();
  device->Play(v, tone, false, 1.0f, 0.0);
  EXPECT_TRUE(device->IsPlaying(v, 0.005));
  EXPECT_FALSE(device->IsPlaying(v, 0.02));
  device.reset();  // waits for the opener
  ::unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(made.load(), 0);
  EXPECT_FALSE(tone->Ready());
}

}  // namespace
}  // namespace bm::desktop
