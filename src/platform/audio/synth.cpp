/*
 * Builds sounds by adding tones and other buffers into a run of mono samples, then filtering,
 * fading and scaling it in place. AddTone and Mix both place their material through StartIndex and
 * Landing, which fold it round the end when wrap is set, so a tail continues at the start of a
 * loop. Sums are not limited along the way; NormalizeTo can set the peak before ToClip copies the
 * samples out.
 */
#include "platform/audio/synth.hpp"

#include <algorithm>
#include <cmath>

namespace bm::audio {
namespace {

constexpr double kTau = 6.283185307179586;

// Band-limited step correction for the edges of square and saw waves (polyBLEP).
double PolyBlep(double phase, double step) {
  if (step <= 0.0) return 0.0;
  // Just after the jump the correction rises from -1 to 0; in the last step before it, it rises
  // from 0 to 1. At phase 0 a square wave therefore gives 1 - 1 = 0, the middle of its edge.
  if (phase < step) {
    const double t = phase / step;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - step) {
    const double t = (phase - 1.0) / step;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double Wrap01(double x) { return x - std::floor(x); }

}  // namespace

// A state of 0 would stay 0 through every shift and xor, so seed 0 is replaced.
NoiseGenerator::NoiseGenerator(uint32_t seed) : state_(seed == 0 ? 0x9E3779B9u : seed) {}

float NoiseGenerator::NextUnit() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  // Keeps the top 24 bits, which a float holds exactly, so the result stays below 1.
  return static_cast<float>(state_ >> 8) / 16777216.0f;
}

float NoiseGenerator::Next() { return NextUnit() * 2.0f - 1.0f; }

// Level at t seconds into a note that is released at `hold`. With attack 0.1, decay 0.2, sustain
// 0.5, hold 1 and release 0.4, and not percussive, the level is 0.75 at t = 0.2 and 0.25 at t =
// 1.2.
float Envelope::Level(float t, float hold) const {
  auto held = [this](float time) {
    if (time < 0.0f) return 0.0f;
    // With an attack of 0 this test fails for every time that gets here, so the division by zero
    // is never reached.
    if (time < attack) return time / attack;
    const float since = time - attack;
    if (percussive) return decay > 0.0f ? std::exp(-since / decay) : 0.0f;
    if (since < decay) return 1.0f - (1.0f - sustain) * since / decay;
    return sustain;
  };
  if (t < hold) return held(t);
  if (release <= 0.0f) return 0.0f;
  const float r = (t - hold) / release;
  // Fades from the level reached at `hold`, not from sustain, so a note released during its attack
  // does not jump.
  return r >= 1.0f ? 0.0f : held(hold) * (1.0f - r);
}

// Twelve notes double the frequency: 69 gives 440 Hz and 81 gives 880.
float MidiToHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

SampleBuffer::SampleBuffer(int sampleRate, float seconds)
    : sampleRate_(std::max(1, sampleRate)), samples_(FramesFor(sampleRate, seconds)) {}

float SampleBuffer::Seconds() const { return static_cast<float>(samples_.size()) / static_cast<float>(sampleRate_); }

void SampleBuffer::AddTone(float at, const Tone& tone, bool wrap) {
  const double rate = sampleRate_;
  const auto size = static_cast<long long>(samples_.size());
  const double seconds = std::min(static_cast<double>(tone.Seconds()), static_cast<double>(kMaxSeconds));
  // Written as a negated comparison so that a NaN length is turned away too.
  if (size == 0 || !(seconds > 0.0)) return;
  const auto count = static_cast<long long>(std::ceil(seconds * rate));
  long long start = 0;
  if (!StartIndex(at, count, wrap, start)) return;
  const bool sweep = tone.endHz > 0.0f && tone.hold > 0.0f && tone.endHz != tone.startHz;
  const double ratio = sweep ? static_cast<double>(tone.endHz) / tone.startHz : 1.0;
  NoiseGenerator noise(tone.seed);
  float held = noise.Next();
  double phase = 0.0;
  for (long long i = 0; i < count; ++i) {
    const long long index = Landing(start + i, wrap);
    if (index >= size) break;  // unwrapped: the rest lands past the end too
    const double t = static_cast<double>(i) / rate;
    double hz = tone.startHz;
    // Equal times give equal ratios: from 200 to 800 Hz over a hold of 1 s, the pitch is 400 Hz at
    // 0.5 s. After the hold it stays at endHz.
    if (sweep) hz *= std::pow(ratio, std::min(1.0, t / tone.hold));
    if (tone.vibratoCents != 0.0f) {
      hz *= std::pow(2.0, tone.vibratoCents / 1200.0 * std::sin(kTau * tone.vibratoHz * t));
    }
    // A sweep from 0 Hz makes 0 times infinity, which the finite check turns into a step of 0. The
    // cap of 1 keeps phase below 2, so one subtraction below is enough to wrap it.
    const double step = std::isfinite(hz) ? std::clamp(hz / rate, 0.0, 1.0) : 0.0;
    double value = 0.0;
    switch (tone.wave) {
      case Waveform::Sine: value = std::sin(kTau * phase); break;
      case Waveform::Square: {
        const double duty = std::clamp(static_cast<double>(tone.duty), 0.01, 0.99);
        value = phase < duty ? 1.0 : -1.0;
        // The second term shifts the phase so that the falling edge at `duty` sits at 0, where
        // PolyBlep expects a jump.
        value += PolyBlep(phase, step) - PolyBlep(Wrap01(phase - duty + 1.0), step);
        break;
      }
      case Waveform::Saw: value = 2.0 * phase - 1.0 - PolyBlep(phase, step); break;
      case Waveform::Triangle: value = 1.0 - 4.0 * std::fabs(phase - 0.5); break;
      case Waveform::Noise: value = held; break;
    }
    phase += step;
    if (phase >= 1.0) {
      phase -= 1.0;
      // Noise holds one random value per cycle, so the tone's frequency sets how often it changes.
      if (tone.wave == Waveform::Noise) held = noise.Next();
    }
    // Skipped only after the oscillator has advanced: a tone that begins before the buffer enters
    // it with the right phase and envelope.
    if (index < 0) continue;
    const float level = tone.envelope.Level(static_cast<float>(t), tone.hold);
    samples_[static_cast<std::size_t>(index)] += static_cast<float>(value) * level * tone.gain;
  }
}

void SampleBuffer::Mix(const SampleBuffer& other, float at, float gain, bool wrap) {
  const auto size = static_cast<long long>(samples_.size());
  if (size == 0 || other.samples_.empty()) return;
  // Source samples per target sample; 22050 Hz material in a 44100 Hz buffer gives 0.5 and so
  // twice as many samples.
  const double step = static_cast<double>(other.sampleRate_) / sampleRate_;
  const auto count = static_cast<long long>(std::floor(static_cast<double>(other.samples_.size()) / step));
  long long start = 0;
  if (!StartIndex(at, count, wrap, start)) return;
  for (long long i = 0; i < count; ++i) {
    const long long index = Landing(start + i, wrap);
    if (index >= size) break;  // unwrapped: the rest lands past the end too
    if (index < 0) continue;
    const auto source = std::min(other.samples_.size() - 1, static_cast<std::size_t>(static_cast<double>(i) * step));
    samples_[static_cast<std::size_t>(index)] += other.samples_[source] * gain;
  }
}

void SampleBuffer::OnePole(float cutoffHz, bool circular, bool high) {
  if (samples_.empty()) return;
  // A cutoff of 0 gives a = 0: the low-pass then leaves silence and the high-pass leaves the input
  // unchanged.
  const float a =
      1.0f - std::exp(-static_cast<float>(kTau) * std::max(0.0f, cutoffHz) / static_cast<float>(sampleRate_));
  float state = 0.0f;
  // A first pass over the whole loop only warms up the state, so the filter enters the first
  // sample as if it had just played the last, without a jump at the seam.
  if (circular) {
    for (const float x : samples_) state += a * (x - state);
  }
  for (float& x : samples_) {
    state += a * (x - state);
    x = high ? x - state : state;
  }
}

void SampleBuffer::LowPass(float cutoffHz, bool circular) { OnePole(cutoffHz, circular, false); }

void SampleBuffer::HighPass(float cutoffHz, bool circular) { OnePole(cutoffHz, circular, true); }

void SampleBuffer::LowPassSweep(float fromHz, float toHz) {
  if (samples_.empty() || fromHz <= 0.0f || toHz <= 0.0f) return;
  const double ratio = static_cast<double>(toHz) / fromHz;
  const double n = static_cast<double>(samples_.size());
  float state = 0.0f;
  for (std::size_t i = 0; i < samples_.size(); ++i) {
    // The cutoff moves by equal ratios: from 1000 to 4000 Hz it is 2000 halfway through.
    const double hz = fromHz * std::pow(ratio, static_cast<double>(i) / n);
    const auto a = static_cast<float>(1.0 - std::exp(-kTau * hz / sampleRate_));
    state += a * (samples_[i] - state);
    samples_[i] = state;
  }
}

void SampleBuffer::Scale(float gain) {
  for (float& x : samples_) x *= gain;
}

std::size_t SampleBuffer::SamplesIn(float seconds) const {
  const double n = std::clamp(static_cast<double>(seconds) * sampleRate_, 0.0, static_cast<double>(samples_.size()));
  return static_cast<std::size_t>(n);
}

// Gives the first sample index, or false when nothing could land in the buffer. Callers must rule
// out an empty buffer first, since the wrap divides by its size. Rounding can yield start == size,
// which Landing folds to 0 when wrapping and the callers' loops leave at once otherwise.
bool SampleBuffer::StartIndex(float at, long long count, bool wrap, long long& start) const {
  const auto size = static_cast<double>(samples_.size());
  double first = static_cast<double>(at) * sampleRate_;
  if (!std::isfinite(first)) return false;
  if (wrap) {
    first = std::fmod(first, size);
    if (first < 0.0) first += size;
  } else if (first >= size || first + static_cast<double>(count) < 0.0) {
    return false;
  }
  start = std::llround(first);
  return true;
}

long long SampleBuffer::Landing(long long index, bool wrap) const {
  if (!wrap) return index;
  const auto size = static_cast<long long>(samples_.size());
  index %= size;
  // The remainder keeps the sign of the index: in 100 samples, -1 stays -1 and is moved to 99.
  return index < 0 ? index + size : index;
}

void SampleBuffer::FadeIn(float seconds) {
  const std::size_t n = SamplesIn(seconds);
  // Over 4 samples the factors are 0, 0.25, 0.5 and 0.75. FadeOut mirrors this from the end, so
  // the last sample becomes 0.
  for (std::size_t i = 0; i < n; ++i) samples_[i] *= static_cast<float>(i) / static_cast<float>(n);
}

void SampleBuffer::FadeOut(float seconds) {
  const std::size_t n = SamplesIn(seconds);
  for (std::size_t i = 0; i < n; ++i)
    samples_[samples_.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
}

float SampleBuffer::Peak() const {
  float peak = 0.0f;
  for (const float x : samples_) peak = std::max(peak, std::fabs(x));
  return peak;
}

void SampleBuffer::NormalizeTo(float peak) {
  const float current = Peak();
  // A silent buffer has no peak to scale from and is left as it is.
  if (current > 0.0f && std::isfinite(current)) Scale(peak / current);
}

AudioClip SampleBuffer::ToClip(std::string name) const { return AudioClip(std::move(name), sampleRate_, samples_); }

std::size_t SampleBuffer::FramesFor(int sampleRate, float seconds) {
  // Clamps the rate as the constructor does, because it is handed the caller's unclamped value.
  return static_cast<std::size_t>(std::round(
      std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(kMaxSeconds)) * std::max(1, sampleRate)));
}

}  // namespace bm::audio
