#include "platform/desktop/sdl_audio_device.hpp"

#include <algorithm>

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
  device->SetSampleRate(have.freq);
  log::Info("sound: {} Hz stereo on {}", device->sampleRate(), SDL_GetCurrentAudioDriver());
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

}  // namespace bm::desktop
