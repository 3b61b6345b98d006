#pragma once
// Every sound of the game, synthesised in code: each clip is handed out at once with its length
// and made the first time its samples are needed, then kept.
// Mono, 44.1 kHz, peaks at most 0.9. The engine and music clips loop seamlessly.
#include "platform/audio/audio_clip.hpp"

#include <array>
#include <cstddef>
#include <vector>

namespace bm::content {

enum class Sound {
  ButtonClick,
  Buy,
  Hit1,
  Hit2,
  Hit3,
  Hit4,
  Boost,
  BlockerSmash,
  Crash,
  AdWatched,
  StarExplosion,
  EngineLoop,
  MusicLoop,
  Count,
};

class SoundBank {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kHitSounds = 4;
  static constexpr float kPeak = 0.9f;

  // The clip for `sound`, built on first use. Sound::Count gives null.
  audio::AudioClipPtr Get(Sound sound);
  // Hit sound i (0-based), wrapping around kHitSounds.
  audio::AudioClipPtr Hit(int index);

  // The samples of `sound` made now, exactly as its recipe gives them (for tests).
  static std::vector<float> Synthesize(Sound sound);

  // True for clips meant to be played with looping on.
  static bool IsLoop(Sound sound);

  // One bank for the process, so reloading the scene never rebuilds the sounds. Main thread.
  static SoundBank& Shared();

 private:
  std::array<audio::AudioClipPtr, static_cast<std::size_t>(Sound::Count)> clips_{};
};

}  // namespace bm::content
