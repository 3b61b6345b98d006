#pragma once
// A device that mixes every playing, unmuted voice to stereo float samples on demand. The
// speakers pull from it on their own thread; a recording pulls from it in game time.
//
// What the game asks (playing? how far in?) is answered from the game clock exactly as the null
// device answers it, so a run plays the same with or without sound. The mixer keeps its own sample
// cursor per voice, started at each Play, so sound stays smooth whatever the frame rate.
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/audio/audio_device.hpp"

namespace bm::audio {

class Mixer : public AudioDevice {
 public:
  static constexpr int kSampleRate = 44100;

  explicit Mixer(int sampleRate = kSampleRate);

  VoiceId CreateVoice() override;
  void DestroyVoice(VoiceId voice) override;
  void Play(VoiceId voice, AudioClipPtr clip, bool loop, float volume, double now) override;
  void Stop(VoiceId voice) override;
  void SetMute(VoiceId voice, bool mute) override;
  bool IsPlaying(VoiceId voice, double now) const override;
  double Position(VoiceId voice, double now) const override;
  bool IsMuted(VoiceId voice) const override;
  int Plays(VoiceId voice) const override;
  void Hold(bool held) override { held_ = held; }

  // Mixes the next `frames` stereo frames (interleaved left, right) into out. With the game time
  // at which out's first frame plays (chunkStart >= 0), a voice started later in the chunk begins
  // at its own moment instead of the chunk's start.
  void Mix(float* out, int frames, double chunkStart = -1.0);
  int sampleRate() const { return sampleRate_; }
  float masterVolume = 0.8f;

 protected:
  void SetSampleRate(int rate) { sampleRate_ = rate > 0 ? rate : kSampleRate; }
  // For live output: a clip still being made plays as silence (keeping its time) instead of
  // making Mix wait for it. A recording waits, so it holds every sound.
  void KeepTimeWhileClipsAreMade() { waitForClips_ = false; }
  // For speakers that are still being opened: no clip is made until OutputOpened (nothing would
  // hear it; the voices keep their time on the game clock all the same), then those of the voices
  // still sounding are. Speakers that never open never cost a clip, as the null device.
  void WaitForOutput();
  void OutputOpened();

 private:
  // As the mixer plays it (under the lock).
  struct Voice {
    AudioClipPtr clip;
    bool loop = false;
    bool mute = false;
    bool sounding = false;
    float volume = 1.0f;
    double cursor = 0.0;     // in clip samples
    double startedAt = 0.0;  // game time of the latest Play
  };

  NullAudioDevice clock_;  // the game-clock answers
  std::unordered_map<VoiceId, Voice> voices_;
  std::mutex mutex_;
  int sampleRate_;
  bool waitForClips_ = true;
  std::atomic<bool> held_{false};  // read by the output's thread
  bool outputWaiting_ = false;     // under the lock
};

}  // namespace bm::audio
