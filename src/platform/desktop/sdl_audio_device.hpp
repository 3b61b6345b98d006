#pragma once
// The speakers: an SDL2 audio device that plays the mixer's output at 44.1 kHz stereo.
#include <SDL.h>

#include <memory>
#include <thread>

#include "platform/audio/mixer.hpp"

namespace bm::desktop {

class SdlAudioDevice final : public audio::Mixer {
 public:
  static constexpr int kSampleRate = audio::Mixer::kSampleRate;

  // Opens the default output; null (with the reason logged) when there is none.
  static std::unique_ptr<SdlAudioDevice> Open();
  // The mixer at once, the default output when it answers: opening one can take a while (sound
  // servers that are not there are asked first), and the window need not wait for it. When there
  // is none (the reason logged) the device stays silent and makes no clips.
  static std::unique_ptr<SdlAudioDevice> OpenInBackground();
  // A device that mixes on demand only (no output): for tests of the mixer.
  static std::unique_ptr<SdlAudioDevice> Unopened(int sampleRate = kSampleRate);
  ~SdlAudioDevice() override;

 private:
  explicit SdlAudioDevice(int sampleRate) : audio::Mixer(sampleRate) { KeepTimeWhileClipsAreMade(); }
  // Opens the default output and starts it; false (with the reason logged) when there is none.
  bool OpenOutput();
  static void Callback(void* self, Uint8* stream, int length);

  SDL_AudioDeviceID device_ = 0;  // set by the opener, read once it has finished
  std::thread opener_;
};

}  // namespace bm::desktop
