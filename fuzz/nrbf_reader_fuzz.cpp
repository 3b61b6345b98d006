// Any bytes: the save reader never crashes, its single pass and its general reader agree on
// every stream the single pass takes, and what it accepts survives a write and a second read.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "save/nrbf_save_stream.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const auto record = bm::ReadSaveStream(bytes);
  const auto general = bm::ReadSaveStreamGeneral(bytes);
  if (record != general) std::abort();
  if (const auto shaped = bm::ReadWriterShapedSaveStream(bytes); shaped && shaped != general) std::abort();
  if (!record) return 0;
  const std::vector<uint8_t> written = bm::WriteSaveStream(*record);
  if (written.empty()) return 0;  // a member too long for the format is refused, not corrupted
  const auto again = bm::ReadSaveStream(written);
  if (!again) std::abort();
  if (bm::ReadWriterShapedSaveStream(written) != again) std::abort();  // our own stream takes the single pass
  if (bm::WriteSaveStream(*again) != written) std::abort();
  return 0;
}
