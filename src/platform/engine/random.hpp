#pragma once
// The one shared random generator. Integer draws exclude the upper bound, real draws include both
// ends. The game never seeds it; the scenario runner and tests may.
#include <cstdint>

namespace bm::engine {

class Random {
 public:
  // The process-wide generator every game draw uses.
  static Random& Shared();

  explicit Random(uint64_t seed = 0x5eed) { Seed(seed); }

  void Seed(uint64_t seed);

  // Uniform integer in [min, maxExclusive); min when the range is empty.
  int32_t Range(int32_t min, int32_t maxExclusive);

  // Uniform real in [min, max], both ends reachable.
  float Range(float min, float max);

  // Maps 24 random bits to [0, 1]; 0 gives 0 and 0xFFFFFF gives exactly 1.
  static float UnitFromBits(uint32_t bits24);

  uint32_t NextU32();

  // The generator's whole state, so that a replay starts it exactly where a run did.
  struct State {
    uint64_t a = 0;
    uint64_t b = 0;
    bool operator==(const State&) const = default;
  };
  State state() const { return {state_[0], state_[1]}; }
  // An all-zero state is not one xorshift can leave; it becomes the state of seed 0.
  void SetState(State s);

 private:
  uint64_t state_[2]{};
};

}  // namespace bm::engine
