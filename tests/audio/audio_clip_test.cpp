// Deferred clips: the length is known at once, the samples are made once, by whichever thread
// asks first or by a worker, and come out exactly as long as the clip said.
#include "platform/audio/audio_clip.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace bm::audio {
namespace {

TEST(DeferredClip, KnowsItsLengthAndMakesItsSamplesOnceOnFirstUse) {
  std::atomic<int> made{0};
  const AudioClipPtr clip = AudioClip::Deferred("tone", 100, 250, [&made] {
    ++made;
    return std::vector<float>(250, 0.5f);
  });
  EXPECT_EQ(clip->Frames(), 250u);
  EXPECT_FLOAT_EQ(clip->Length(), 2.5f);
  EXPECT_FALSE(clip->Ready());
  EXPECT_EQ(made, 0);
  std::thread other([&] { EXPECT_EQ(clip->Samples().size(), 250u); });
  EXPECT_EQ(clip->Samples()[249], 0.5f);
  other.join();
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(clip->Ready());
}

TEST(DeferredClip, WhatTheMakerGivesIsCutOrPaddedToTheGivenLength) {
  const AudioClipPtr longer = AudioClip::Deferred("long", 10, 3, [] { return std::vector<float>{1, 2, 3, 4, 5}; });
  EXPECT_EQ(longer->Samples(), (std::vector<float>{1, 2, 3}));
  const AudioClipPtr shorter = AudioClip::Deferred("short", 10, 4, [] { return std::vector<float>{1}; });
  EXPECT_EQ(shorter->Samples(), (std::vector<float>{1, 0, 0, 0}));
}

TEST(DeferredClip, AWorkerMakesItAheadOfUse) {
  const AudioClipPtr clip = AudioClip::Deferred("ahead", 10, 8, [] { return std::vector<float>(8, 0.25f); });
  clip->MakeInBackground();
  clip->MakeInBackground();  // a second request starts nothing more
  for (int i = 0; i < 2000 && !clip->Ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(clip->Ready());
  EXPECT_EQ(clip->Samples()[7], 0.25f);
}

TEST(DeferredClip, AClipMadeWithItsSamplesIsReadyAtOnce) {
  const AudioClip clip("plain", 10, {0.1f, 0.2f});
  EXPECT_TRUE(clip.Ready());
  EXPECT_EQ(clip.Frames(), 2u);
  clip.MakeInBackground();
  EXPECT_EQ(clip.Samples().size(), 2u);
}

}  // namespace
}  // namespace bm::audio
