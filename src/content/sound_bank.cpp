/*
 * Synthesises every sound of the game from tones and noise, with no audio files. Each recipe fills
 * a SampleBuffer, filters and mixes its layers, and hands the samples over through Finish. The
 * kRecipes table ties each Sound to a name, a length and a recipe; Get wraps an entry in a
 * deferred clip and caches it, while Synthesize runs the recipe at once. One-shot sounds end in a
 * fade, whereas the engine and music loops pass true to the buffer calls so that they wrap around
 * the seam. Noise seeds are fixed, so a recipe gives the same samples on every run.
 */
#include "content/sound_bank.hpp"

#include "platform/audio/synth.hpp"

#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace bm::content {
namespace {

using audio::Envelope;
using audio::MidiToHz;
using audio::NoiseGenerator;
using audio::SampleBuffer;
using audio::Tone;
using audio::Waveform;

constexpr int kRate = SoundBank::kSampleRate;
constexpr float kPi = 3.14159265358979f;

// For struck sounds: the caller sets only how fast they die away, and sustain keeps the default
// from Envelope.
Envelope Pluck(float decay, float release = 0.02f) {
  Envelope e;
  e.attack = 0.002f;
  e.decay = decay;
  e.release = release;
  e.percussive = true;
  return e;
}

// For held sounds: all four stages are given, and percussive keeps its default.
Envelope Shape(float attack, float decay, float sustain, float release) {
  Envelope e;
  e.attack = attack;
  e.decay = decay;
  e.sustain = sustain;
  e.release = release;
  return e;
}

// An endHz of 0 means a steady pitch; another value makes the tone glide there from startHz. Duty,
// vibrato and seed keep their defaults unless the caller sets them on the result.
Tone MakeTone(Waveform wave, float startHz, float endHz, float hold, float gain, Envelope envelope) {
  Tone t;
  t.wave = wave;
  t.startHz = startHz;
  t.endHz = endHz;
  t.hold = hold;
  t.gain = gain;
  t.envelope = envelope;
  return t;
}

// A noise burst, optionally coloured by the rate at which it changes value.
Tone Noise(float hold, float gain, Envelope envelope, uint32_t seed, float changeHz = static_cast<float>(kRate)) {
  // Noise has no pitch, so the start frequency carries the change rate instead. At the default it
  // takes a new value on every sample; a lower rate, such as 8000 in Crash, sounds coarser.
  Tone t = MakeTone(Waveform::Noise, changeHz, 0.0f, hold, gain, envelope);
  t.seed = seed;
  return t;
}

// Must be the last step, as it moves the samples out of the buffer. Because the level is set here,
// the gains inside a recipe only balance its layers against each other; the peak decides how loud
// the clip is.
std::vector<float> Finish(SampleBuffer& buffer, float peak) {
  buffer.NormalizeTo(peak);
  return std::move(buffer).TakeSamples();
}

// The length of each clip: the clip is deferred, so its length must be known before it is made.
constexpr float kClickSeconds = 0.09f;
// Each constant serves both the recipe's buffer and the kRecipes entry, so the announced length
// and the samples made cannot drift apart.
constexpr float kBuySeconds = 0.65f;
constexpr float kHitSeconds = 0.32f;
constexpr float kBoostSeconds = 0.9f;
constexpr float kBlockerSeconds = 0.8f;
constexpr float kCrashSeconds = 1.2f;
constexpr float kAdWatchedSeconds = 1.5f;
constexpr float kStarSeconds = 1.3f;
constexpr float kEngineSeconds = 2.0f;

// ---------------------------------------------------------------------------------------------
// Effects

std::vector<float> ButtonClick() {
  SampleBuffer b(kRate, kClickSeconds);
  b.AddTone(0.0f, MakeTone(Waveform::Square, 1400.0f, 900.0f, 0.03f, 0.5f, Pluck(0.02f)));
  b.AddTone(0.0f, MakeTone(Waveform::Sine, 2800.0f, 0.0f, 0.01f, 0.3f, Pluck(0.008f)));
  b.LowPass(9000.0f);
  b.FadeOut(0.01f);
  return Finish(b, 0.7f);
}

std::vector<float> Buy() {
  SampleBuffer b(kRate, kBuySeconds);
  // Two notes a fourth apart, MIDI 83 then 88. The second starts at 0.075, just after the first
  // one's 0.07 hold ends.
  Tone first = MakeTone(Waveform::Square, MidiToHz(83), 0.0f, 0.07f, 0.4f, Pluck(0.06f));
  first.duty = 0.25f;
  Tone second = MakeTone(Waveform::Square, MidiToHz(88), 0.0f, 0.4f, 0.4f, Pluck(0.18f, 0.05f));
  second.duty = 0.25f;
  b.AddTone(0.0f, first);
  b.AddTone(0.075f, second);
  b.AddTone(0.075f, MakeTone(Waveform::Sine, MidiToHz(100), 0.0f, 0.3f, 0.15f, Pluck(0.12f)));
  // The shimmer has a buffer of its own so that the high-pass strips only the noise and leaves the
  // notes whole.
  SampleBuffer shimmer(kRate, kBuySeconds);
  shimmer.AddTone(0.075f, Noise(0.25f, 0.2f, Pluck(0.08f), 11));
  shimmer.HighPass(7000.0f);
  b.Mix(shimmer, 0.0f, 1.0f);
  b.LowPass(12000.0f);
  b.FadeOut(0.05f);
  return Finish(b, 0.8f);
}

// The index must be 0..3, as it is used on the table unchecked. The recipes pass constants, and
// SoundBank::Hit wraps its argument before it gets near here.
std::vector<float> Hit(int index) {
  static constexpr std::array<float, SoundBank::kHitSounds> kPitches{520.0f, 620.0f, 740.0f, 880.0f};
  const float p = kPitches[static_cast<std::size_t>(index)];
  SampleBuffer b(kRate, kHitSeconds);
  b.AddTone(0.0f, MakeTone(Waveform::Triangle, p * 1.5f, p * 0.5f, 0.15f, 0.7f, Pluck(0.06f)));
  Tone blip = MakeTone(Waveform::Square, p * 2.0f, p * 2.5f, 0.03f, 0.18f, Pluck(0.02f));
  b.AddTone(0.0f, blip);
  SampleBuffer crack(kRate, kHitSeconds);
  crack.AddTone(0.0f, Noise(0.12f, 0.6f, Pluck(0.035f), 100u + static_cast<uint32_t>(index)));
  // Higher hits also get a brighter crack: the cutoff is 4060 Hz for the 520 pitch and 5140 Hz for
  // 880.
  crack.LowPass(2500.0f + 3.0f * p);
  b.Mix(crack, 0.0f, 1.0f);
  b.FadeOut(0.03f);
  return Finish(b, 0.8f);
}

std::vector<float> Boost() {
  SampleBuffer air(kRate, kBoostSeconds);
  air.AddTone(0.0f, Noise(0.5f, 0.8f, Shape(0.15f, 0.2f, 0.8f, 0.35f), 21));
  // The opening filter makes the rush of air rise. It is mixed in after the 3000 Hz low-pass on
  // the tones, which would otherwise cut off the top half of the sweep.
  air.LowPassSweep(400.0f, 6000.0f);
  SampleBuffer b(kRate, kBoostSeconds);
  b.AddTone(0.0f, MakeTone(Waveform::Saw, 180.0f, 720.0f, 0.6f, 0.25f, Shape(0.05f, 0.2f, 0.7f, 0.25f)));
  b.AddTone(0.0f, MakeTone(Waveform::Sine, 90.0f, 300.0f, 0.5f, 0.4f, Shape(0.02f, 0.2f, 0.6f, 0.3f)));
  b.LowPass(3000.0f);
  b.Mix(air, 0.0f, 1.0f);
  b.FadeOut(0.05f);
  return Finish(b, 0.85f);
}

// Tiny high pings scattered over the first `spread` seconds.
void Crackle(SampleBuffer& b, int count, float spread, float gain, uint32_t seed) {
  // Each ping takes three draws, in the order time, pitch, gain. Adding or reordering a draw
  // changes every ping after it, and so the sound of both smashes that use this.
  NoiseGenerator rng(seed);
  for (int i = 0; i < count; ++i) {
    const float at = rng.NextUnit() * spread;
    const float hz = 1500.0f + 2500.0f * rng.NextUnit();
    const Waveform wave = (i % 2 == 0) ? Waveform::Square : Waveform::Triangle;
    b.AddTone(at, MakeTone(wave, hz, hz * 0.8f, 0.02f, gain * (0.5f + 0.5f * rng.NextUnit()), Pluck(0.015f)));
  }
}

std::vector<float> BlockerSmash() {
  SampleBuffer b(kRate, kBlockerSeconds);
  b.AddTone(0.0f, MakeTone(Waveform::Sine, 140.0f, 45.0f, 0.25f, 0.9f, Pluck(0.12f, 0.1f)));
  SampleBuffer debris(kRate, kBlockerSeconds);
  debris.AddTone(0.0f, Noise(0.4f, 0.7f, Pluck(0.15f, 0.1f), 31));
  debris.LowPass(5000.0f);
  // Added after the low-pass so that the pings stay sharp while the noise is dulled. Crash does
  // the same with its grit, where a 2500 Hz cutoff would swallow many of the pings at 1500 to 4000
  // Hz.
  Crackle(debris, 14, 0.45f, 0.25f, 32);
  b.Mix(debris, 0.0f, 1.0f);
  b.FadeOut(0.08f);
  return Finish(b, 0.88f);
}

std::vector<float> Crash() {
  SampleBuffer b(kRate, kCrashSeconds);
  b.AddTone(0.0f, MakeTone(Waveform::Sine, 90.0f, 30.0f, 0.5f, 0.9f, Pluck(0.3f, 0.2f)));
  b.AddTone(0.0f, MakeTone(Waveform::Saw, 400.0f, 80.0f, 0.6f, 0.2f, Pluck(0.25f, 0.2f)));
  // The ratios, about 1 : 1.51 : 2.36, are not whole multiples, so the three ring like struck
  // metal and not like one note.
  for (const float hz : {310.0f, 467.0f, 733.0f}) {
    Tone clank = MakeTone(Waveform::Square, hz, hz * 0.97f, 0.4f, 0.12f, Pluck(0.2f, 0.1f));
    clank.vibratoHz = 23.0f;
    clank.vibratoCents = 30.0f;
    b.AddTone(0.02f, clank);
  }
  SampleBuffer grit(kRate, kCrashSeconds);
  grit.AddTone(0.0f, Noise(0.8f, 0.9f, Pluck(0.35f, 0.2f), 41, 8000.0f));
  grit.LowPass(2500.0f);
  Crackle(grit, 20, 0.7f, 0.2f, 42);
  b.Mix(grit, 0.0f, 1.0f);
  b.FadeOut(0.1f);
  return Finish(b, 0.88f);
}

// A struck bell: a fundamental and two inharmonic partials.
void Bell(SampleBuffer& b, float at, float hz, float gain, float decay) {
  b.AddTone(at, MakeTone(Waveform::Sine, hz, 0.0f, decay * 3.0f, gain, Pluck(decay, 0.05f)));
  b.AddTone(at, MakeTone(Waveform::Sine, hz * 2.76f, 0.0f, decay * 2.0f, gain * 0.3f, Pluck(decay * 0.4f, 0.05f)));
  b.AddTone(at, MakeTone(Waveform::Sine, hz * 5.4f, 0.0f, decay, gain * 0.1f, Pluck(decay * 0.2f, 0.05f)));
}

std::vector<float> AdWatched() {
  SampleBuffer b(kRate, kAdWatchedSeconds);
  const std::array<float, 4> notes{84, 88, 91, 96};  // C6 E6 G6 C7
  for (std::size_t i = 0; i < notes.size(); ++i) {
    // Notes start 0.1 s apart and overlap. The last one rings longer: its hold of 3 * 0.45 = 1.35
    // s from 0.3 s reaches past the 1.5 s clip, so the fade below shapes its end.
    Bell(b, 0.1f * static_cast<float>(i), MidiToHz(notes[i]), 0.4f, i + 1 == notes.size() ? 0.45f : 0.3f);
  }
  b.FadeOut(0.15f);
  return Finish(b, 0.8f);
}

std::vector<float> StarExplosion() {
  SampleBuffer b(kRate, kStarSeconds);
  SampleBuffer burst(kRate, kStarSeconds);
  burst.AddTone(0.0f, Noise(0.15f, 0.6f, Pluck(0.08f), 51));
  burst.HighPass(5000.0f);
  b.Mix(burst, 0.0f, 1.0f);
  b.AddTone(0.0f, MakeTone(Waveform::Sine, 600.0f, 2400.0f, 0.25f, 0.3f, Pluck(0.12f)));
  // Sparkles from the pentatonic scale, thinning out over time.
  constexpr std::array<int, 5> kPentatonic{0, 2, 4, 7, 9};
  NoiseGenerator rng(52);
  for (int i = 0; i < 26; ++i) {
    const float u = rng.NextUnit();
    // Squaring crowds the sparkles towards the start: a draw of 0.5 lands at 0.2125 s, not 0.425
    // s, so about half of them fall in the first quarter of the span.
    const float at = 0.85f * u * u;
    // Ten steps cover two octaves of the five-note scale. Degree 7 is entry 2 (4 semitones) plus
    // one octave, so the note is 84 + 16 = 100.
    const int degree = static_cast<int>(rng.NextUnit() * 10.0f);
    const float note =
        84.0f + static_cast<float>(kPentatonic[static_cast<std::size_t>(degree % 5)] + 12 * (degree / 5));
    const Waveform wave = (i % 3 == 0) ? Waveform::Triangle : Waveform::Sine;
    b.AddTone(at, MakeTone(wave, MidiToHz(note), 0.0f, 0.12f, 0.25f, Pluck(0.06f + 0.06f * rng.NextUnit())));
  }
  b.FadeOut(0.2f);
  return Finish(b, 0.85f);
}

// ---------------------------------------------------------------------------------------------
// Loops: every partial makes whole cycles over the loop, and filters run circularly.

std::vector<float> EngineLoop() {
  // Every frequency here times the length must be a whole number: 55, 110 and 27.5 Hz make 110,
  // 220 and 55 cycles in 2 s. At 1.5 s the lowest would make 41.25 and jump at the seam.
  constexpr float kSeconds = kEngineSeconds;
  SampleBuffer b(kRate, kSeconds);
  // Full level from first to last sample; any attack or release would be heard as a dip on every
  // pass.
  const Envelope steady = Shape(0.0f, 0.0f, 1.0f, 0.0f);
  b.AddTone(0.0f, MakeTone(Waveform::Saw, 55.0f, 0.0f, kSeconds, 0.4f, steady), true);
  Tone growl = MakeTone(Waveform::Square, 110.0f, 0.0f, kSeconds, 0.2f, steady);
  growl.duty = 0.3f;
  b.AddTone(0.0f, growl, true);
  b.AddTone(0.0f, MakeTone(Waveform::Sine, 27.5f, 0.0f, kSeconds, 0.3f, steady), true);
  SampleBuffer rumble(kRate, kSeconds);
  rumble.AddTone(0.0f, Noise(kSeconds, 1.0f, steady, 61), true);
  // Run twice for a steeper cut, which leaves only the low rumble of the noise.
  rumble.LowPass(300.0f, true);
  rumble.LowPass(300.0f, true);
  b.Mix(rumble, 0.0f, 0.8f, true);
  // The putt of the cylinders: 27 pulses over the loop.
  const std::span<float> s = b.Samples();
  // The samples are a view into b, so this changes the buffer in place. The factor swings between
  // 0.7 and 1.0.
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(kRate);
    s[i] *= 1.0f - 0.3f * (0.5f + 0.5f * std::sin(2.0f * kPi * 13.5f * t));
  }
  b.LowPass(4000.0f, true);
  b.HighPass(30.0f, true);
  // No FadeOut in the loops: it would open a gap at each repeat.
  return Finish(b, 0.7f);
}

// The music: 16 bars at 150 beats a minute in C major, lead, bass, arpeggio and drums.
constexpr float kBeat = 60.0f / 150.0f;
// 0.2 s, the unit in which note lengths are counted; a bar is 8 of them, or 1.6 s.
constexpr float kEighth = kBeat * 0.5f;
constexpr int kBars = 16;

// Tones rise from the root and may pass 12 when the chord crosses into the next octave: G is 7,
// 11, 14 for G, B, D. The first tone equals the root in every chord below.
struct Chord {
  int root;  // semitones above C
  std::array<int, 3> tones;
};

constexpr Chord kC{0, {0, 4, 7}}, kG{7, {7, 11, 14}}, kAm{9, {9, 12, 16}}, kF{5, {5, 9, 12}}, kEm{4, {4, 7, 11}},
    kDm{2, {2, 5, 9}};
// One chord per bar, in step with the melody's rows. The closing G leads back to the C at the
// start of the loop.
constexpr std::array<Chord, kBars> kProgression{kC, kG, kAm, kF, kC, kG, kF, kG, kAm, kEm, kF, kC, kDm, kF, kG, kG};

// The lengths in kMelody must add up to kBars * 8 = 128 eighths, or the lead drifts off the chords
// and the loop point.
struct Note {
  int midi;  // 0 is a rest
  int eighths;
};

// Eight eighths a bar.
constexpr Note kMelody[] = {
    {76, 2}, {79, 1}, {76, 1}, {72, 2}, {74, 1}, {76, 1},  // C
    {74, 2}, {71, 1}, {74, 1}, {79, 3}, {0, 1},            // G
    {72, 2}, {76, 1}, {81, 1}, {79, 2}, {76, 2},           // Am
    {77, 1}, {76, 1}, {74, 1}, {72, 1}, {69, 2}, {72, 2},  // F
    {76, 2}, {79, 1}, {76, 1}, {84, 2}, {83, 1}, {81, 1},  // C
    {79, 2}, {74, 1}, {79, 1}, {83, 3}, {0, 1},            // G
    {81, 1}, {79, 1}, {77, 1}, {76, 1}, {77, 2}, {81, 2},  // F
    {79, 3}, {77, 1}, {76, 1}, {74, 1}, {71, 2},           // G
    {69, 1}, {72, 1}, {76, 2}, {81, 2}, {79, 1}, {76, 1},  // Am
    {79, 2}, {76, 1}, {71, 1}, {76, 3}, {0, 1},            // Em
    {77, 1}, {81, 1}, {84, 2}, {81, 1}, {77, 1}, {72, 2},  // F
    {76, 2}, {72, 1}, {76, 1}, {79, 3}, {0, 1},            // C
    {74, 1}, {77, 1}, {81, 2}, {77, 1}, {74, 1}, {69, 2},  // Dm
    {72, 1}, {77, 1}, {81, 2}, {84, 2}, {81, 2},           // F
    {83, 2}, {81, 1}, {79, 1}, {77, 2}, {74, 2},           // G
    {79, 2}, {77, 1}, {76, 1}, {74, 2}, {0, 2},            // G
};

void Lead(SampleBuffer& b) {
  float at = 0.0f;
  for (const Note& n : kMelody) {
    const float length = kEighth * static_cast<float>(n.eighths);
    if (n.midi > 0) {
      // The hold stops 0.03 s short so that repeated notes are heard as separate; an eighth holds
      // for 0.17 s.
      Tone t = MakeTone(Waveform::Square, MidiToHz(static_cast<float>(n.midi)), 0.0f, length - 0.03f, 0.22f,
                        Shape(0.005f, 0.08f, 0.6f, 0.05f));
      t.vibratoHz = 5.5f;
      t.vibratoCents = 8.0f;
      b.AddTone(at, t, true);
    }
    // Advances for rests too, which is how a rest takes up its time.
    at += length;
  }
  b.LowPass(6000.0f, true);
}

void Bass(SampleBuffer& b) {
  for (int bar = 0; bar < kBars; ++bar) {
    // Roots below 40 move up an octave, which keeps the bass out of the lowest range: C goes from
    // 36 to 48 and D from 38 to 50, while E stays at 40. All roots end up in 40..50.
    int root = 36 + kProgression[static_cast<std::size_t>(bar)].root % 12;
    if (root < 40) root += 12;
    for (int e = 0; e < 8; ++e) {
      const float at = (static_cast<float>(bar) * 8.0f + static_cast<float>(e)) * kEighth;
      // Odd eighths jump an octave up, for a bouncing line.
      const int midi = root + ((e % 2 == 1) ? 12 : 0);
      b.AddTone(at,
                MakeTone(Waveform::Triangle, MidiToHz(static_cast<float>(midi)), 0.0f, kEighth * 0.75f, 0.35f,
                         Shape(0.003f, 0.05f, 0.8f, 0.03f)),
                true);
    }
  }
}

void Arpeggio(SampleBuffer& b) {
  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& chord = kProgression[static_cast<std::size_t>(bar)];
    // Three chord tones and the root an octave higher, run through four times a bar in steps of
    // 0.1 s. Over C that is MIDI 72, 76, 79, 84.
    const std::array<int, 4> notes{chord.tones[0], chord.tones[1], chord.tones[2], chord.tones[0] + 12};
    for (int s = 0; s < 16; ++s) {
      const float at = (static_cast<float>(bar) * 16.0f + static_cast<float>(s)) * kEighth * 0.5f;
      Tone t = MakeTone(Waveform::Square, MidiToHz(72.0f + static_cast<float>(notes[static_cast<std::size_t>(s % 4)])),
                        0.0f, kEighth * 0.4f, 0.07f, Pluck(0.05f));
      t.duty = 0.125f;
      b.AddTone(at, t, true);
    }
  }
}

void Drums(SampleBuffer& b) {
  // Hats get a separate buffer so that their 6000 Hz high-pass leaves the kicks and snares alone.
  // It matches b in rate and length, which keeps the two aligned when mixed.
  SampleBuffer hats(b.SampleRate(), b.Seconds());
  for (int bar = 0; bar < kBars; ++bar) {
    for (int beat = 0; beat < 4; ++beat) {
      const float at = (static_cast<float>(bar) * 4.0f + static_cast<float>(beat)) * kBeat;
      // Runs from 1 to 64, and the hats use 1001 to 1064, so no two drum hits repeat the same
      // noise.
      const uint32_t seed = static_cast<uint32_t>(bar * 4 + beat + 1);
      if (beat % 2 == 0) {
        b.AddTone(at, MakeTone(Waveform::Sine, 160.0f, 45.0f, 0.12f, 0.6f, Pluck(0.08f)), true);
      } else {
        b.AddTone(at, Noise(0.1f, 0.28f, Pluck(0.06f), seed), true);
        b.AddTone(at, MakeTone(Waveform::Triangle, 220.0f, 180.0f, 0.06f, 0.2f, Pluck(0.04f)), true);
      }
      hats.AddTone(at + kEighth, Noise(0.03f, 0.12f, Pluck(0.02f), seed + 1000u), true);
    }
    // A push into every fourth bar.
    if (bar % 4 == 3) {
      // An extra, softer kick half a beat before the next bar. For bar index 3 it falls at 15.5 *
      // 0.4 = 6.2 s, and the next bar starts at 6.4 s.
      const float at = (static_cast<float>(bar) * 4.0f + 3.5f) * kBeat;
      b.AddTone(at, MakeTone(Waveform::Sine, 160.0f, 45.0f, 0.12f, 0.45f, Pluck(0.08f)), true);
    }
  }
  hats.HighPass(6000.0f, true);
  b.Mix(hats, 0.0f, 1.0f, true);
}

// 16 * 4 * 0.4 = 25.6 s, a whole number of bars, so the beat runs on across the seam.
constexpr float kMusicSeconds = static_cast<float>(kBars) * 4.0f * kBeat;

std::vector<float> MusicLoop() {
  const float seconds = kMusicSeconds;
  SampleBuffer mix(kRate, seconds);
  // The lead has its own buffer because Lead low-passes all that it is given; run on the mix, it
  // would dull whatever was already there.
  SampleBuffer lead(kRate, seconds);
  Lead(lead);
  Bass(mix);
  Arpeggio(mix);
  Drums(mix);
  mix.Mix(lead, 0.0f, 1.0f, true);
  mix.HighPass(20.0f, true);
  return Finish(mix, 0.85f);
}

// The recipe is a plain function pointer, so only functions and lambdas without captures fit. That
// is why each hit has its own lambda with a fixed index.
struct Recipe {
  const char* name;
  float seconds;
  std::vector<float> (*make)();
};

// In the order of Sound.
constexpr Recipe kRecipes[] = {
    {"button", kClickSeconds, ButtonClick},
    {"buy", kBuySeconds, Buy},
    {"hit1", kHitSeconds, [] { return Hit(0); }},
    {"hit2", kHitSeconds, [] { return Hit(1); }},
    {"hit3", kHitSeconds, [] { return Hit(2); }},
    {"hit4", kHitSeconds, [] { return Hit(3); }},
    {"boost", kBoostSeconds, Boost},
    {"blocker", kBlockerSeconds, BlockerSmash},
    {"crash", kCrashSeconds, Crash},
    {"adWatched", kAdWatchedSeconds, AdWatched},
    {"starExplosion", kStarSeconds, StarExplosion},
    {"engine", kEngineSeconds, EngineLoop},
    {"music", kMusicSeconds, MusicLoop},
};
// Checks the number of entries, not their order: two swapped rows would still compile and play the
// wrong sounds.
static_assert(std::size(kRecipes) == static_cast<std::size_t>(Sound::Count));

}  // namespace

// Returns null for a value outside the table. A clip is created once, and later calls hand out the
// same pointer.
audio::AudioClipPtr SoundBank::Get(Sound sound) {
  const auto index = static_cast<std::size_t>(sound);
  if (index >= clips_.size()) return nullptr;
  if (!clips_[index]) {
    // Made when first played (or by the speakers ahead, off the main thread); a headless run,
    // which only asks how long a sound lasts, never makes one.
    const Recipe& r = kRecipes[index];
    clips_[index] = audio::AudioClip::Deferred(r.name, kRate, SampleBuffer::FramesFor(kRate, r.seconds), r.make);
  }
  return clips_[index];
}

// Bypasses the cache and does the full work on every call. An out-of-range value, Sound::Count
// included, gives an empty vector.
std::vector<float> SoundBank::Synthesize(Sound sound) {
  const auto index = static_cast<std::size_t>(sound);
  return index < std::size(kRecipes) ? kRecipes[index].make() : std::vector<float>();
}

audio::AudioClipPtr SoundBank::Hit(int index) {
  // The second remainder handles negatives: -1 becomes -1 + 4 = 3, the last hit. The cast below
  // needs the four hit values to follow each other in the enum, starting at Hit1.
  const int wrapped = ((index % kHitSounds) + kHitSounds) % kHitSounds;
  return Get(static_cast<Sound>(static_cast<int>(Sound::Hit1) + wrapped));
}

// Must name exactly the sounds whose recipes wrap around their seam.
bool SoundBank::IsLoop(Sound sound) { return sound == Sound::EngineLoop || sound == Sound::MusicLoop; }

SoundBank& SoundBank::Shared() {
  static SoundBank bank;
  return bank;
}

}  // namespace bm::content
