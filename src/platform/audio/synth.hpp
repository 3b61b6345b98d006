#pragma once
// A small synthesiser for the game's sounds: oscillators, envelopes, pitch sweeps, filters and
// mixing into a mono buffer, then an AudioClip. Deterministic: noise comes from a seeded local
// generator, never from a global one.
#include "platform/audio/audio_clip.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bm::audio {

enum class Waveform { Sine, Square, Saw, Triangle, Noise };

// xorshift32: the same seed gives the same noise on every platform.
class NoiseGenerator {
 public:
  explicit NoiseGenerator(uint32_t seed);
  float Next();      // uniform in [-1, 1)
  float NextUnit();  // uniform in [0, 1)

 private:
  uint32_t state_;
};

// Attack, decay, sustain, release, in seconds (sustain is a level 0..1). A percussive
// envelope falls exponentially after the attack with `decay` as its time constant and ignores
// the sustain.
struct Envelope {
  float attack = 0.005f;
  float decay = 0.05f;
  float sustain = 0.7f;
  float release = 0.05f;
  bool percussive = false;

  // Level `t` seconds after the note starts, for a note held for `hold` seconds.
  float Level(float t, float hold) const;
};

struct Tone {
  Waveform wave = Waveform::Sine;
  float startHz = 440.0f;
  float endHz = 0.0f;  // 0: steady pitch; otherwise an exponential sweep over the hold time
  float hold = 0.2f;   // seconds until the release starts
  float gain = 0.5f;
  float duty = 0.5f;  // pulse width of the square wave
  float vibratoHz = 0.0f;
  float vibratoCents = 0.0f;
  uint32_t seed = 1;  // noise only; the noise changes value at the tone's frequency
  Envelope envelope;

  float Seconds() const { return hold + envelope.release; }
};

float MidiToHz(float note);

class SampleBuffer {
 public:
  // Buffers and tones are capped at ten minutes; nothing in a game needs more in one piece.
  static constexpr float kMaxSeconds = 600.0f;

  SampleBuffer(int sampleRate, float seconds);
  // How many samples a buffer of `seconds` holds at `sampleRate`.
  static std::size_t FramesFor(int sampleRate, float seconds);
  // The samples, as a clip's are.
  std::vector<float> TakeSamples() && { return std::move(samples_); }

  int SampleRate() const { return sampleRate_; }
  std::size_t Size() const { return samples_.size(); }
  float Seconds() const;
  std::span<float> Samples() { return samples_; }
  std::span<const float> Samples() const { return samples_; }

  // Adds a tone starting `at` seconds in. With `wrap`, whatever runs past the end comes back in
  // at the start, so a loop joins up seamlessly.
  void AddTone(float at, const Tone& tone, bool wrap = false);
  // Adds another buffer, scaled by `gain`, starting `at` seconds in.
  void Mix(const SampleBuffer& other, float at, float gain, bool wrap = false);

  // One-pole filters. `circular` starts the filter in the state the end of the buffer leaves,
  // so a loop stays seamless.
  void LowPass(float cutoffHz, bool circular = false);
  void HighPass(float cutoffHz, bool circular = false);
  // A low-pass whose cutoff moves exponentially from `fromHz` to `toHz` across the buffer.
  void LowPassSweep(float fromHz, float toHz);

  void Scale(float gain);
  void FadeIn(float seconds);
  void FadeOut(float seconds);
  float Peak() const;
  // Scales so the loudest sample reaches `peak`; a silent buffer stays silent.
  void NormalizeTo(float peak);

  AudioClip ToClip(std::string name) const;

 private:
  void OnePole(float cutoffHz, bool circular, bool high);
  std::size_t SamplesIn(float seconds) const;
  // The first sample for something `count` samples long starting `at` seconds in; false when it
  // would land wholly outside an unwrapped buffer or `at` is not a number.
  bool StartIndex(float at, long long count, bool wrap, long long& start) const;
  // The buffer index a sample meant for `index` lands on: wrapped around, or as it is (negative
  // before the buffer, past it from size on) when not wrapping. The buffer is not empty.
  long long Landing(long long index, bool wrap) const;

  int sampleRate_;
  std::vector<float> samples_;
};

}  // namespace bm::audio
