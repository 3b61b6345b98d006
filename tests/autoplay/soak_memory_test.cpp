// The soak's memory measure.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tools/bot/autoplay.hpp"

namespace bm::app {
namespace {

// Freed memory is not growth, held memory is, whether or not a sanitizer keeps freed blocks
// back in its quarantine.
TEST(SoakMemory, CountsWhatIsHeldNotWhatWasFreed) {
  constexpr size_t kBlock = 64u << 20;  // above any allocator's mmap threshold
  const int64_t before = MemoryInUseKiB();
  for (int i = 0; i < 8; ++i) {
    std::vector<char> churn(kBlock, static_cast<char>(i + 1));
    ASSERT_EQ(churn[kBlock / 2], static_cast<char>(i + 1));
  }
  EXPECT_LT(MemoryInUseKiB() - before, 32 * 1024) << "freed memory counted as growth";
  std::vector<char> held(kBlock, 1);
  EXPECT_GE(MemoryInUseKiB() - before, 60 * 1024) << "held memory not counted";
  EXPECT_EQ(held[kBlock - 1], 1);
}

}  // namespace
}  // namespace bm::app
