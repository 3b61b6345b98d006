#pragma once
// A sound source on a scene object. It keeps time from the game clock, so a headless run knows
// what is playing without any device; the desktop device mixes what the sources report.
#include <cstdint>
#include <vector>

#include "platform/audio/audio_clip.hpp"
#include "platform/engine/component.hpp"

namespace bm::audio {

class AudioSource : public engine::Component {
  BM_COMPONENT(AudioSource)
 public:
  AudioSource();
  ~AudioSource() override;

  AudioClipPtr clip;
  bool loop = false;
  bool mute = false;
  bool playOnAwake = false;
  float volume = 1.0f;

  void Awake() override;
  // Starts from the beginning (restarts when already playing).
  void Play();
  void Stop();
  bool isPlaying() const;
  // Seconds into the clip now.
  double playbackTime() const;
  int plays() const { return plays_; }

  // Every source alive in the process, for the output device.
  static const std::vector<AudioSource*>& All();

 private:
  double now() const;
  bool playing_ = false;
  double startedAt_ = 0.0;
  int plays_ = 0;
};

}  // namespace bm::audio
