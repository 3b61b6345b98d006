/*
 * Keeps a clip's samples either in place or behind a shared Deferral that makes them on demand.
 * Samples() and the background worker both go through Deferral::Make, so a request that arrives
 * during background work waits for that result instead of making its own.
 */
#include "platform/audio/audio_clip.hpp"

#include <atomic>
#include <future>
#include <mutex>

namespace bm::audio {

struct AudioClip::Deferral {
  std::size_t frames = 0;
  Maker make;
  std::once_flag once;
  std::atomic<bool> ready{false};
  std::vector<float> samples;
  std::mutex workerMutex;
  // As the last member it is destroyed first, while the fields the worker writes still exist.
  std::future<void> worker;  // its destructor waits, so no worker outlives the clip

  void Make() {
    std::call_once(once, [this] {
      std::vector<float> made = make ? make() : std::vector<float>();
      // Keeps the length Frames() already announced: for 100 frames, 90 made samples gain 10 zeros
      // and 120 lose 20.
      made.resize(frames, 0.0f);
      samples = std::move(made);
      make = nullptr;
      // Pairs with the acquire in Ready(): a thread that sees true also sees the finished samples.
      ready.store(true, std::memory_order_release);
    });
  }
};

std::shared_ptr<const AudioClip> AudioClip::Deferred(std::string name, int rate, std::size_t frames, Maker make) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->sampleRate = rate;
  clip->deferred_ = std::make_shared<Deferral>();
  clip->deferred_->frames = frames;
  clip->deferred_->make = std::move(make);
  return clip;
}

const std::vector<float>& AudioClip::Samples() const {
  if (!deferred_) return samples_;
  deferred_->Make();
  return deferred_->samples;
}

void AudioClip::SetSamples(std::vector<float> samples) {
  deferred_.reset();
  samples_ = std::move(samples);
}

bool AudioClip::Ready() const { return !deferred_ || deferred_->ready.load(std::memory_order_acquire); }

void AudioClip::MakeInBackground() const {
  if (Ready()) return;
  std::lock_guard lock(deferred_->workerMutex);
  if (deferred_->worker.valid()) return;
  Deferral* d = deferred_.get();
  deferred_->worker = std::async(std::launch::async, [d] { d->Make(); });
}

std::size_t AudioClip::Frames() const { return deferred_ ? deferred_->frames : samples_.size(); }

}  // namespace bm::audio
