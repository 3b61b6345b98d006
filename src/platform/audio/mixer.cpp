/*
 * Each voice is kept twice under one id: in clock_, which answers every query from game time, and
 * in voices_, which Mix turns into sound. Control calls update clock_ first, then voices_ under
 * mutex_, the lock Mix holds while it reads and advances the cursors. A voice that runs out in Mix
 * therefore changes no answer the game gets. clock_ is used outside that lock, so control calls
 * and queries must not overlap one another.
 */
#include "platform/audio/mixer.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace bm::audio {

Mixer::Mixer(int sampleRate) : sampleRate_(std::max(sampleRate, 1)) {}

void Mixer::Mix(float* out, int frames, double chunkStart) {
  if (frames <= 0) return;
  std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
  // Leaves before any cursor moves, so held voices resume at the same sample; the buffer is
  // already silent.
  if (held_) return;
  std::lock_guard lock(mutex_);
  for (auto& [id, v] : voices_) {
    if (!v.sounding || !v.clip || v.clip->Frames() == 0) continue;
    const double length = static_cast<double>(v.clip->Frames());
    // Clip samples per output frame: a 22050 Hz clip on a 44100 Hz output steps by 0.5, so each
    // sample is heard twice.
    const double step = static_cast<double>(std::max(v.clip->sampleRate, 1)) / static_cast<double>(sampleRate_);
    if (!waitForClips_ && !v.clip->Ready()) {
      // Still being made (see Play): the voice keeps time in silence rather than stall the output.
      v.cursor += step * frames;
      if (v.cursor >= length) {
        if (v.loop) {
          v.cursor = std::fmod(v.cursor, length);
        } else {
          v.sounding = false;
        }
      }
      continue;
    }
    const auto& samples = v.clip->Samples();
    const float gain = v.mute ? 0.0f : v.volume * masterVolume;
    int first = 0;
    // A cursor of 0 marks a voice not yet mixed. Started 0.01 s into a 44100 Hz chunk, it begins
    // at frame 441; if its start lies past the chunk, first equals frames and it waits untouched
    // for a later one.
    if (chunkStart >= 0.0 && v.cursor == 0.0 && v.startedAt > chunkStart) {
      first = static_cast<int>(std::min<double>(frames, std::floor((v.startedAt - chunkStart) * sampleRate_)));
    }
    for (int i = first; i < frames; ++i) {
      if (v.cursor >= length) {
        if (!v.loop) {
          v.sounding = false;
          break;
        }
        v.cursor = std::fmod(v.cursor, length);
      }
      const auto at = static_cast<size_t>(v.cursor);
      const float s = samples[std::min(at, samples.size() - 1)] * gain;
      out[2 * i] += s;
      out[2 * i + 1] += s;
      v.cursor += step;
    }
  }
  // A gentle limiter instead of hard clipping when many sounds overlap.
  for (int i = 0; i < frames * 2; ++i) {
    const float x = out[i];
    // The curve joins at 0.8 without a kink and never passes 1: a sum of 1.0 comes out near 0.95.
    out[i] = std::abs(x) <= 0.8f ? x : std::copysign(0.8f + 0.2f * std::tanh((std::abs(x) - 0.8f) / 0.2f), x);
  }
}

VoiceId Mixer::CreateVoice() {
  const VoiceId id = clock_.CreateVoice();
  std::lock_guard lock(mutex_);
  voices_.emplace(id, Voice{});
  return id;
}

void Mixer::DestroyVoice(VoiceId voice) {
  clock_.DestroyVoice(voice);
  std::lock_guard lock(mutex_);
  voices_.erase(voice);
}

void Mixer::Play(VoiceId voice, AudioClipPtr clip, bool loop, float volume, double now) {
  clock_.Play(voice, clip, loop, volume, now);
  AudioClipPtr toMake;
  {
    std::lock_guard lock(mutex_);
    // A clip made on first use: made off this thread when the output must not wait for it.
    if (clip && !waitForClips_ && !outputWaiting_) toMake = clip;
    auto it = voices_.find(voice);
    if (it != voices_.end()) {
      Voice& v = it->second;
      v.clip = std::move(clip);
      v.loop = loop;
      v.volume = std::clamp(volume, 0.0f, 4.0f);
      v.cursor = 0.0;
      v.startedAt = now;
      v.sounding = true;
    }
  }
  // Called after the lock is released, so starting the work never holds up Mix.
  if (toMake) toMake->MakeInBackground();
}

void Mixer::WaitForOutput() {
  std::lock_guard lock(mutex_);
  outputWaiting_ = true;
}

void Mixer::OutputOpened() {
  std::vector<AudioClipPtr> toMake;
  {
    std::lock_guard lock(mutex_);
    // Cleared under the lock Play reads it with, so a clip is either collected below or started by
    // its own Play.
    outputWaiting_ = false;
    if (!waitForClips_) {
      for (const auto& [id, v] : voices_) {
        if (v.sounding && v.clip) toMake.push_back(v.clip);
      }
    }
  }
  for (const AudioClipPtr& clip : toMake) clip->MakeInBackground();
}

void Mixer::Stop(VoiceId voice) {
  clock_.Stop(voice);
  std::lock_guard lock(mutex_);
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.sounding = false;
}

void Mixer::SetMute(VoiceId voice, bool mute) {
  clock_.SetMute(voice, mute);
  std::lock_guard lock(mutex_);
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.mute = mute;
}

bool Mixer::IsPlaying(VoiceId voice, double now) const { return clock_.IsPlaying(voice, now); }
double Mixer::Position(VoiceId voice, double now) const { return clock_.Position(voice, now); }
bool Mixer::IsMuted(VoiceId voice) const { return clock_.IsMuted(voice); }
int Mixer::Plays(VoiceId voice) const { return clock_.Plays(voice); }

}  // namespace bm::audio
