#pragma once
// The speakers: an SDL2 audio device that mixes every playing, unmuted voice to 44.1 kHz stereo.
//
// What the game asks (playing? how far in?) is answered from the game clock exactly as the null
// device answers it, so a run plays the same with or without sound. The mixer keeps its own sample
// cursor per voice, started at each Play, so sound stays smooth whatever the frame rate.
#include <SDL.h>

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/audio/audio_device.hpp"

namespace bm::desktop {

class SdlAudioDevice final : public audio::AudioDevice {
 public:
  static constexpr int kSampleRate = 44100;

  // Opens the default output; null (with the reason logged) when there is none.
  static std::unique_ptr<SdlAudioDevice> Open();
  // A device that mixes on demand only (no output): for tests of the mixer.
  static std::unique_ptr<SdlAudioDevice> Unopened(int sampleRate = kSampleRate);
  ~SdlAudioDevice() override;

  audio::VoiceId CreateVoice() override;
  void DestroyVoice(audio::VoiceId voice) override;
  void Play(audio::VoiceId voice, audio::AudioClipPtr clip, bool loop, float volume, double now) override;
  void Stop(audio::VoiceId voice) override;
  void SetMute(audio::VoiceId voice, bool mute) override;
  bool IsPlaying(audio::VoiceId voice, double now) const override;
  double Position(audio::VoiceId voice, double now) const override;
  bool IsMuted(audio::VoiceId voice) const override;
  int Plays(audio::VoiceId voice) const override;

  // Mixes the next `frames` stereo frames (interleaved left, right) into out.
  void Mix(float* out, int frames);
  int sampleRate() const { return sampleRate_; }
  float masterVolume = 0.8f;

 private:
  explicit SdlAudioDevice(int sampleRate) : sampleRate_(sampleRate) {}
  static void Callback(void* self, Uint8* stream, int length);

  // As the mixer plays it (under the lock).
  struct Voice {
    audio::AudioClipPtr clip;
    bool loop = false;
    bool mute = false;
    bool sounding = false;
    float volume = 1.0f;
    double cursor = 0.0;  // in clip samples
  };

  audio::NullAudioDevice clock_;  // the game-clock answers
  std::unordered_map<audio::VoiceId, Voice> voices_;
  std::mutex mutex_;
  SDL_AudioDeviceID device_ = 0;
  int sampleRate_;
};

}  // namespace bm::desktop
