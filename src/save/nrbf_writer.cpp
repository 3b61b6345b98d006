/*
 * Encodes values by appending bytes to the caller's buffer, so call order is stream order; nothing
 * is buffered or patched afterwards.
 */
#include "save/nrbf_writer.hpp"

namespace bm::nrbf {

// Least significant byte first on any host; 258 becomes 02 01 00 00, and -1 four FF bytes.
void NrbfWriter::Int32(int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) Byte(static_cast<uint8_t>(bits >> shift));
}

void NrbfWriter::String(std::string_view text) {
  auto length = static_cast<uint32_t>(text.size());
  // Seven bits go out per byte, lowest first, with the high bit set while more follow: length 300
  // becomes AC 02.
  while (length >= 0x80) {
    Byte(static_cast<uint8_t>(length | 0x80));
    length >>= 7;
  }
  Byte(static_cast<uint8_t>(length));
  out_.insert(out_.end(), text.begin(), text.end());
}

void NrbfWriter::Header(int32_t rootId) {
  Record(RecordType::SerializedStreamHeader);
  Int32(rootId);
  Int32(-1);
  Int32(1);
  Int32(0);
}

void NrbfWriter::Library(int32_t libraryId, std::string_view name) {
  Record(RecordType::BinaryLibrary);
  Int32(libraryId);
  String(name);
}

void NrbfWriter::ObjectString(int32_t objectId, std::string_view text) {
  Record(RecordType::BinaryObjectString);
  Int32(objectId);
  String(text);
}

void NrbfWriter::Reference(int32_t objectId) {
  Record(RecordType::MemberReference);
  Int32(objectId);
}

void NrbfWriter::NullRun(uint32_t count) {
  if (count == 1) {
    Record(RecordType::ObjectNull);
  } else if (count <= 255) {
    // One byte holds the count here, so a run of 256 needs the 32-bit form below.
    Record(RecordType::ObjectNullMultiple256);
    Byte(static_cast<uint8_t>(count));
  } else {
    Record(RecordType::ObjectNullMultiple);
    Int32(static_cast<int32_t>(count));
  }
}

}  // namespace bm::nrbf
