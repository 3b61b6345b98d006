#pragma once
// Appends MS-NRBF primitives and records to a byte buffer. Knows the format, not the save record.
#include "save/nrbf_records.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace bm::nrbf {

class NrbfWriter {
 public:
  explicit NrbfWriter(std::vector<uint8_t>& out) : out_(out) {}

  void Byte(uint8_t value) { out_.push_back(value); }
  void Record(RecordType type) { Byte(static_cast<uint8_t>(type)); }
  void Bool(bool value) { Byte(value ? 1 : 0); }
  void Int32(int32_t value);
  // LengthPrefixedString: 7-bit variable length, then the UTF-8 bytes. The caller keeps the
  // text below 2^31 bytes.
  void String(std::string_view text);

  // SerializationHeaderRecord with header id -1, version 1.0.
  void Header(int32_t rootId);
  void Library(int32_t libraryId, std::string_view name);
  void ObjectString(int32_t objectId, std::string_view text);
  void Reference(int32_t objectId);
  // The shortest null record for a run of count (>= 1) absent elements.
  void NullRun(uint32_t count);

 private:
  std::vector<uint8_t>& out_;
};

}  // namespace bm::nrbf
