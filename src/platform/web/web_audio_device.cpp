#include "platform/web/web_audio_device.hpp"

#include <emscripten.h>

#include <algorithm>

#include "platform/engine/log.hpp"

namespace bm::web {
namespace {

constexpr int kBlockFrames = 2048;  // about 46 ms at 44.1 kHz: no gaps between frames

// Creates the context and the node; the sample rate, or 0 when there is no Web Audio. The node
// calls back into the module for each block and copies the interleaved result to its channels.
// The JavaScript below is not C++: the formatter leaves it as written.
// clang-format off
EM_JS(int, bm_audio_open, (void* device, int blockFrames), {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return 0;
  let context;
  try {
    context = new Context();
  } catch (e) {
    return 0;
  }
  const node = context.createScriptProcessor(blockFrames, 0, 2);
  const bytes = blockFrames * 2 * 4;
  const buffer = _malloc(bytes);
  node.onaudioprocess = (event) => {
    const out = event.outputBuffer;
    const frames = out.length;
    _bm_audio_mix(device, buffer, frames);
    const mixed = HEAPF32.subarray(buffer >> 2, (buffer >> 2) + frames * 2);
    const left = out.getChannelData(0);
    const right = out.getChannelData(1);
    for (let i = 0; i < frames; ++i) {
      left[i] = mixed[2 * i];
      right[i] = mixed[2 * i + 1];
    }
  };
  node.connect(context.destination);
  Module.bmAudio = {context: context, node: node, buffer: buffer, held: false};
  // Browsers keep a new context suspended until a gesture on the page; a held one stays silent.
  const resume = () => {
    if (!Module.bmAudio.held && context.state !== "running") context.resume().catch(() => {});
  };
  for (const type of ["pointerdown", "touchend", "keydown", "mousedown"]) {
    window.addEventListener(type, resume, {capture: true});
  }
  return context.sampleRate | 0;
});

EM_JS(void, bm_audio_hold, (int held), {
  const audio = Module.bmAudio;
  if (!audio || audio.held === !!held) return;
  audio.held = !!held;
  (held ? audio.context.suspend() : audio.context.resume()).catch(() => {});
});

EM_JS(void, bm_audio_close, (), {
  const audio = Module.bmAudio;
  if (!audio) return;
  audio.node.onaudioprocess = null;
  audio.node.disconnect();
  audio.context.close();
  _free(audio.buffer);
  Module.bmAudio = null;
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void bm_audio_mix(audio::Mixer* device, float* out, int frames) {
  device->Mix(out, std::min(frames, kBlockFrames));
}

std::unique_ptr<WebAudioDevice> WebAudioDevice::Open() {
  std::unique_ptr<WebAudioDevice> device(new WebAudioDevice(kSampleRate));
  const int rate = bm_audio_open(device.get(), kBlockFrames);
  if (rate <= 0) {
    log::Warn("sound: this browser has no Web Audio; playing silently");
    return nullptr;
  }
  device->SetSampleRate(rate);
  log::Info("sound: {} Hz stereo on Web Audio (starts with the first tap or key)", rate);
  return device;
}

WebAudioDevice::~WebAudioDevice() { bm_audio_close(); }

void WebAudioDevice::Suspend(SuspendReason reason, bool on) {
  static unsigned reasons = 0;
  const unsigned before = reasons;
  reasons = on ? (reasons | reason) : (reasons & ~static_cast<unsigned>(reason));
  if ((before != 0) != (reasons != 0)) bm_audio_hold(reasons != 0 ? 1 : 0);
}

}  // namespace bm::web
