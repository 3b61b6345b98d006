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

AudioSource::AudioSource() { Registry().push_back(this); }

AudioSource::~AudioSource() {
  auto& all = Registry();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

const std::vector<AudioSource*>& AudioSource::All() { return Registry(); }

double AudioSource::now() const { return attached() ? scene().time().time : 0.0; }

void AudioSource::Awake() {
  if (playOnAwake) Play();
}

void AudioSource::Play() {
  playing_ = true;
  startedAt_ = now();
  ++plays_;
}

void AudioSource::Stop() { playing_ = false; }

bool AudioSource::isPlaying() const {
  if (!playing_) return false;
  if (loop) return true;
  const double length = clip ? clip->Length() : 0.0;
  return now() - startedAt_ < length;
}

double AudioSource::playbackTime() const {
  if (!isPlaying()) return 0.0;
  return now() - startedAt_;
}

}  // namespace bm::audio
