#pragma once
// A sound source on a scene object, playing through a voice of the process's audio device. Time
// comes from the game clock, so a headless run knows what is playing without any speakers.
#include <vector>

#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_device.hpp"
#include "platform/engine/component.hpp"

namespace bm::audio {

class AudioSource : public engine::Component {
  BM_COMPONENT(AudioSource)
 public:
  AudioSource();
  ~AudioSource() override;

  // Read at every Play.
  AudioClipPtr clip;
  bool loop = false;
  bool playOnAwake = false;
  float volume = 1.0f;

  // Creation: starts the clip when playOnAwake is set.
  void Awake() override;
  // Starts from the beginning (restarts when already playing).
  void Play();
  void Stop();
  bool isPlaying() const;
  // Silences the source without stopping it; applies at once, also while playing.
  void SetMute(bool mute);
  bool mute() const { return mute_; }
  // Seconds into the clip now.
  double playbackTime() const;
  // Times Play ran on this source.
  int plays() const;
  // Its voice on the process's device.
  VoiceId voice() const { return voice_; }

  // Every source alive in the process.
  static const std::vector<AudioSource*>& All();

 private:
  double now() const;
  VoiceId voice_;
  bool mute_ = false;
};

}  // namespace bm::audio
