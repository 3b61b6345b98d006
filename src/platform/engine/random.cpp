/*
 * Expands a 64-bit seed into two state words and advances them once per 32-bit draw; both Range
 * overloads draw through NextU32, so results depend on the order of calls.
 */
#include "platform/engine/random.hpp"

namespace bm::engine {
namespace {

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

Random& Random::Shared() {
  static Random shared;
  return shared;
}

void Random::Seed(uint64_t seed) {
  state_[0] = SplitMix(seed);
  state_[1] = SplitMix(seed);
  // From two zero words the shifts and sums would yield zero forever.
  if ((state_[0] | state_[1]) == 0) state_[1] = 1;
}

void Random::SetState(State s) {
  if ((s.a | s.b) == 0) {
    Seed(0);
    return;
  }
  state_[0] = s.a;
  state_[1] = s.b;
}

uint32_t Random::NextU32() {
  // xorshift128+: fast, deterministic on every platform (std distributions are not).
  uint64_t s1 = state_[0];
  const uint64_t s0 = state_[1];
  state_[0] = s0;
  s1 ^= s1 << 23;
  state_[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
  return static_cast<uint32_t>((state_[1] + s0) >> 32);
}

int32_t Random::Range(int32_t min, int32_t maxExclusive) {
  if (maxExclusive <= min) return min;
  // Widened first: from -2147483648 to 2147483647 the span is 4294967295, which overflows 32
  // signed bits.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
  // Lemire's multiply-shift with rejection: unbiased for every span.
  uint64_t m = static_cast<uint64_t>(NextU32()) * span;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < span) {
    // This is 2^32 mod span: for span 6 it is 4, so low words 0 to 3 are redrawn. The outer test
    // skips the division for most draws with small spans.
    const uint32_t threshold = static_cast<uint32_t>((0x100000000ull - span) % span);
    while (low < threshold) {
      m = static_cast<uint64_t>(NextU32()) * span;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<int32_t>(static_cast<int64_t>(min) + static_cast<int64_t>(m >> 32));
}

float Random::UnitFromBits(uint32_t bits24) {
  return static_cast<float>(bits24 & 0xFFFFFFu) / static_cast<float>(0xFFFFFF);
}

float Random::Range(float min, float max) {
  const float t = UnitFromBits(NextU32() >> 8);
  // Rounding in the sum below could miss max slightly, so the top draw returns it directly.
  if (t >= 1.0f) return max;
  return min + (max - min) * t;
}

}  // namespace bm::engine
