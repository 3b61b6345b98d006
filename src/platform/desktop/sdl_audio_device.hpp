#pragma once
// The speakers: an SDL2 audio device that plays the mixer's output at 44.1 kHz stereo.
#include <SDL.h>

#include <memory>

#include "platform/audio/mixer.hpp"

namespace bm::desktop {

class SdlAudioDevice final : public audio::Mixer {
 public:
  static constexpr int kSampleRate = audio::Mixer::kSampleRate;

  // Opens the default output; null (with the reason logged) when there is none.
  static std::unique_ptr<SdlAudioDevice> Open();
  // A device that mixes on demand only (no output): for tests of the mixer.
  static std::unique_ptr<SdlAudioDevice> Unopened(int sampleRate = kSampleRate);
  ~SdlAudioDevice() override;

 private:
  explicit SdlAudioDevice(int sampleRate) : audio::Mixer(sampleRate) { KeepTimeWhileClipsAreMade(); }
  static void Callback(void* self, Uint8* stream, int length);

  SDL_AudioDeviceID device_ = 0;
};

}  // namespace bm::desktop
