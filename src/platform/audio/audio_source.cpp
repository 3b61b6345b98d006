/*
 * Ties a scene component to one device voice for its whole life: the constructor creates the voice
 * and enters the registry, and the destructor undoes both. Playback state lives in the device,
 * which is asked with the voice id and the scene's time.
 */
#include "platform/audio/audio_source.hpp"

#include <algorithm>

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm::audio {
namespace {

std::vector<AudioSource*>& Registry() {
  static std::vector<AudioSource*> all;
  return all;
}

}  // namespace

AudioSource::AudioSource() : voice_(Device().CreateVoice()) { Registry().push_back(this); }

AudioSource::~AudioSource() {
  Device().DestroyVoice(voice_);
  auto& all = Registry();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

const std::vector<AudioSource*>& AudioSource::All() { return Registry(); }

// A source not attached to an object has no scene to ask, so its time stands at 0.
double AudioSource::now() const { return attached() ? scene().time().time : 0.0; }

void AudioSource::Awake() {
  if (playOnAwake) Play();
}

void AudioSource::Play() {
  AudioDevice& device = Device();
  // Sent before the start, so the clip's first samples already follow the source's mute setting.
  device.SetMute(voice_, mute_);
  device.Play(voice_, clip, loop, volume, now());
}

void AudioSource::Stop() { Device().Stop(voice_); }

bool AudioSource::isPlaying() const { return Device().IsPlaying(voice_, now()); }

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  Device().SetMute(voice_, mute);
}

double AudioSource::playbackTime() const { return Device().Position(voice_, now()); }

int AudioSource::plays() const { return Device().Plays(voice_); }

}  // namespace bm::audio
