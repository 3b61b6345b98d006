#pragma once
// The sound output behind every AudioSource. Sources own voices on the process's device and tell
// it when to start, stop and mute; the device answers what is playing. Headless runs use the null
// device, which plays nothing but keeps time (from the clock the sources pass in) and counts plays;
// the desktop front end installs a device that mixes the voices to the speakers.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/audio/audio_clip.hpp"

namespace bm::audio {

using VoiceId = uint64_t;

// Ids are unique across every device of the process, so a source that still holds the id of a
// replaced device can never reach a voice of the new one.
VoiceId NextVoiceId();

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  virtual VoiceId CreateVoice() = 0;
  // The voice stops and its id becomes unknown; unknown ids are ignored everywhere.
  virtual void DestroyVoice(VoiceId voice) = 0;
  // Starts the clip from its beginning at game time `now`, cutting off what the voice played.
  virtual void Play(VoiceId voice, AudioClipPtr clip, bool loop, float volume, double now) = 0;
  virtual void Stop(VoiceId voice) = 0;
  // A muted voice keeps playing (and keeps time) without being heard.
  virtual void SetMute(VoiceId voice, bool mute) = 0;

  virtual bool IsPlaying(VoiceId voice, double now) const = 0;
  // Seconds into the clip at `now`; 0 when not playing.
  virtual double Position(VoiceId voice, double now) const = 0;
  virtual bool IsMuted(VoiceId voice) const = 0;
  // Times the voice was started since it was created.
  virtual int Plays(VoiceId voice) const = 0;
  // While held (the app away, the game's clock stopped) the speakers are silent and every voice
  // stays where it was, to go on from there when let go. Devices without speakers ignore it.
  virtual void Hold(bool /*held*/) {}
};

// Plays nothing; keeps each voice's clip, start time, mute state and play count.
class NullAudioDevice final : public AudioDevice {
 public:
  VoiceId CreateVoice() override;
  void DestroyVoice(VoiceId voice) override;
  void Play(VoiceId voice, AudioClipPtr clip, bool loop, float volume, double now) override;
  void Stop(VoiceId voice) override;
  void SetMute(VoiceId voice, bool mute) override;
  bool IsPlaying(VoiceId voice, double now) const override;
  double Position(VoiceId voice, double now) const override;
  bool IsMuted(VoiceId voice) const override;
  int Plays(VoiceId voice) const override;

  size_t voiceCount() const;

 private:
  struct Voice {
    AudioClipPtr clip;
    bool loop = false;
    bool playing = false;
    bool mute = false;
    double startedAt = 0.0;
    int plays = 0;
  };
  const Voice* Find(VoiceId voice) const;
  Voice* Find(VoiceId voice);

  std::unordered_map<VoiceId, Voice> voices_;
};

// The process's device: the null device until one is installed.
AudioDevice& Device();
// Installs a device for sources created from now on (the front end does this before the first
// scene). Null puts the null device back.
void UseDevice(std::unique_ptr<AudioDevice> device);

}  // namespace bm::audio
