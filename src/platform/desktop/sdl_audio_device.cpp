#include "platform/desktop/sdl_audio_device.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/log.hpp"

namespace bm::desktop {

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::Warn("sound: no audio output ({}); playing silently", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(kSampleRate));
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = device.get();
  SDL_AudioSpec have{};
  device->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device->device_ == 0) {
    log::Warn("sound: cannot open the audio device ({}); playing silently", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  device->sampleRate_ = have.freq > 0 ? have.freq : kSampleRate;
  log::Info("sound: {} Hz stereo on {}", device->sampleRate_, SDL_GetCurrentAudioDriver());
  SDL_PauseAudioDevice(device->device_, 0);
  return device;
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Unopened(int sampleRate) {
  return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(std::max(sampleRate, 1)));
}

SdlAudioDevice::~SdlAudioDevice() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlAudioDevice::Callback(void* self, Uint8* stream, int length) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  device->Mix(reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}

void SdlAudioDevice::Mix(float* out, int frames) {
  if (frames <= 0) return;
  std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
  std::lock_guard lock(mutex_);
  for (auto& [id, v] : voices_) {
    if (!v.sounding || !v.clip || v.clip->samples.empty()) continue;
    const auto& samples = v.clip->samples;
    const double length = static_cast<double>(samples.size());
    const double step = static_cast<double>(std::max(v.clip->sampleRate, 1)) / static_cast<double>(sampleRate_);
    const float gain = v.mute ? 0.0f : v.volume * masterVolume;
    for (int i = 0; i < frames; ++i) {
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
    out[i] = std::abs(x) <= 0.8f ? x : std::copysign(0.8f + 0.2f * std::tanh((std::abs(x) - 0.8f) / 0.2f), x);
  }
}

audio::VoiceId SdlAudioDevice::CreateVoice() {
  const audio::VoiceId id = clock_.CreateVoice();
  std::lock_guard lock(mutex_);
  voices_.emplace(id, Voice{});
  return id;
}

void SdlAudioDevice::DestroyVoice(audio::VoiceId voice) {
  clock_.DestroyVoice(voice);
  std::lock_guard lock(mutex_);
  voices_.erase(voice);
}

void SdlAudioDevice::Play(audio::VoiceId voice, audio::AudioClipPtr clip, bool loop, float volume, double now) {
  clock_.Play(voice, clip, loop, volume, now);
  std::lock_guard lock(mutex_);
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  Voice& v = it->second;
  v.clip = std::move(clip);
  v.loop = loop;
  v.volume = std::clamp(volume, 0.0f, 4.0f);
  v.cursor = 0.0;
  v.sounding = true;
}

void SdlAudioDevice::Stop(audio::VoiceId voice) {
  clock_.Stop(voice);
  std::lock_guard lock(mutex_);
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.sounding = false;
}

void SdlAudioDevice::SetMute(audio::VoiceId voice, bool mute) {
  clock_.SetMute(voice, mute);
  std::lock_guard lock(mutex_);
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.mute = mute;
}

bool SdlAudioDevice::IsPlaying(audio::VoiceId voice, double now) const { return clock_.IsPlaying(voice, now); }
double SdlAudioDevice::Position(audio::VoiceId voice, double now) const { return clock_.Position(voice, now); }
bool SdlAudioDevice::IsMuted(audio::VoiceId voice) const { return clock_.IsMuted(voice); }
int SdlAudioDevice::Plays(audio::VoiceId voice) const { return clock_.Plays(voice); }

}  // namespace bm::desktop
