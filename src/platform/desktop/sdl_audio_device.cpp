/*
 * Connects the mixer to SDL's audio output. OpenOutput starts the subsystem and a device, passes
 * the rate it obtained to the mixer and only then unpauses, after which SDL pulls samples through
 * Callback on its own thread. Open runs this before returning, OpenInBackground normally runs it
 * on opener_, and Unopened not at all.
 */
#include "platform/desktop/sdl_audio_device.hpp"

#include <algorithm>
#include <system_error>

#include "platform/engine/log.hpp"

namespace bm::desktop {

bool SdlAudioDevice::OpenOutput() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::Warn("sound: no audio output ({}); playing silently", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Only the rate may differ from the request; SDL converts format and channel count itself if the
  // hardware wants others.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) {
    log::Warn("sound: cannot open the audio device ({}); playing silently", SDL_GetError());
    // Undoes the init here, since device_ stays 0 and the destructor then skips its own quit.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  device_ = id;
  SetSampleRate(have.freq);  // before the output starts pulling
  log::Info("sound: {} Hz stereo on {}", sampleRate(), SDL_GetCurrentAudioDriver());
  OutputOpened();
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open() {
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(kSampleRate));
  if (!device->OpenOutput()) return nullptr;
  return device;
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::OpenInBackground() {
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(kSampleRate));
  device->WaitForOutput();
  try {
    // The thread holds a plain pointer, which stays valid because the destructor joins opener_
    // before anything is torn down.
    device->opener_ = std::thread([d = device.get()] { d->OpenOutput(); });
  } catch (const std::system_error&) {
    device->OpenOutput();  // no thread to be had: here, then
  }
  return device;
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Unopened(int sampleRate) {
  return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(std::max(sampleRate, 1)));
}

SdlAudioDevice::~SdlAudioDevice() {
  if (opener_.joinable()) opener_.join();
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlAudioDevice::Callback(void* self, Uint8* stream, int length) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  // length counts bytes and a stereo frame takes two 4-byte floats, so 8192 bytes ask for 1024
  // frames.
  device->Mix(reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}

}  // namespace bm::desktop
