// Any bytes: the save reader never crashes, and what it accepts survives a write and a second read.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "progression/nrbf_save_stream.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto record = bm::ReadSaveStream(std::span<const uint8_t>(data, size));
  if (!record) return 0;
  const std::vector<uint8_t> written = bm::WriteSaveStream(*record);
  if (written.empty()) return 0;  // a member too long for the format is refused, not corrupted
  const auto again = bm::ReadSaveStream(written);
  if (!again) std::abort();
  if (bm::WriteSaveStream(*again) != written) std::abort();
  return 0;
}
