#pragma once
// A sound as mono float samples. A clip is either made with its samples, or deferred: its length
// is known at once and its samples are made the first time they are asked for (or ahead, on a
// worker thread), so a program that never plays a sound never pays for making it.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bm::audio {

class AudioClip {
 public:
  using Maker = std::function<std::vector<float>()>;

  AudioClip() = default;
  AudioClip(std::string clipName, int rate, std::vector<float> samples)
      : name(std::move(clipName)), sampleRate(rate), samples_(std::move(samples)) {}
  // A clip of `frames` samples that `make` provides when first needed; what it returns is cut or
  // padded with silence to `frames`.
  static std::shared_ptr<const AudioClip> Deferred(std::string name, int rate, std::size_t frames, Maker make);

  std::string name;
  int sampleRate = 44100;

  // Mono, -1..1. A deferred clip makes them here on first use (once, whichever thread asks; a
  // second caller waits for the first).
  const std::vector<float>& Samples() const;
  void SetSamples(std::vector<float> samples);
  // True once the samples exist (always for a clip made with them).
  bool Ready() const;
  // Starts making a deferred clip's samples on a worker thread; nothing when they exist or are
  // being made.
  void MakeInBackground() const;

  std::size_t Frames() const;
  float Length() const { return sampleRate > 0 ? static_cast<float>(Frames()) / static_cast<float>(sampleRate) : 0.0f; }

 private:
  struct Deferral;
  std::vector<float> samples_;
  std::shared_ptr<Deferral> deferred_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace bm::audio
