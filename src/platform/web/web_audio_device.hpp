#pragma once
// The speakers in the browser: a Web Audio node that pulls stereo blocks from the mixer, as SDL's
// callback does on desktop. Browsers start an audio context suspended until the page gets a
// click, touch or key; the page resumes it on the first one.
#include <memory>

#include "platform/audio/mixer.hpp"

namespace bm::web {

class WebAudioDevice final : public audio::Mixer {
 public:
  // Opens the page's audio output; null (with the reason logged) when the browser has none.
  static std::unique_ptr<WebAudioDevice> Open();
  ~WebAudioDevice() override;

  // Why the page's audio context is suspended: it runs again once no reason is left.
  enum SuspendReason : unsigned { kAnotherTab = 1u, kPaused = 2u };
  static void Suspend(SuspendReason reason, bool on);

 private:
  explicit WebAudioDevice(int sampleRate) : Mixer(sampleRate) {}
};

}  // namespace bm::web
