#pragma once
// Reads MS-NRBF primitives forward through a buffer; every read checks the bytes left first.
// Shared by the general reader and the save stream's single pass, so both bound alike.
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace bm::nrbf {

// Inlined with a constant size, so the copy is a single load.
inline uint64_t LittleEndian(const uint8_t* raw, uint32_t size) {
  uint64_t value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    switch (size) {
      case 1: value = raw[0]; break;
      case 2: {
        uint16_t v;
        std::memcpy(&v, raw, 2);
        value = v;
        break;
      }
      case 4: {
        uint32_t v;
        std::memcpy(&v, raw, 4);
        value = v;
        break;
      }
      case 8: std::memcpy(&value, raw, 8); break;
      default: break;
    }
  } else {
    for (uint32_t i = 0; i < size && i < 8; ++i) value |= static_cast<uint64_t>(raw[i]) << (8 * i);
  }
  return value;
}

class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> bytes)
      : begin_(bytes.data()), pos_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  size_t Left() const { return static_cast<size_t>(end_ - pos_); }
  uint32_t Offset() const { return static_cast<uint32_t>(pos_ - begin_); }
  const uint8_t* Here() const { return pos_; }

  bool Skip(uint64_t count) {
    if (count > Left()) return false;
    pos_ += count;
    return true;
  }
  bool U8(uint8_t& out) {
    if (pos_ == end_) return false;
    out = *pos_++;
    return true;
  }
  bool I32(int32_t& out) {
    if (Left() < 4) return false;
    out = static_cast<int32_t>(static_cast<uint32_t>(LittleEndian(pos_, 4)));
    pos_ += 4;
    return true;
  }
  bool Count(uint32_t& out) {
    int32_t value = 0;
    if (!I32(value) || value < 0) return false;
    out = static_cast<uint32_t>(value);
    return true;
  }
  // LengthPrefixedString: at most five 7-bit groups, the length below 2^31.
  bool Length(uint32_t& out) {
    uint32_t length = 0;
    for (int group = 0; group < 5; ++group) {
      uint8_t byte = 0;
      if (!U8(byte)) return false;
      if (group == 4 && byte > 0x07) return false;
      length |= static_cast<uint32_t>(byte & 0x7F) << (7 * group);
      if ((byte & 0x80) == 0) {
        out = length;
        return true;
      }
    }
    return false;
  }
  bool Text(std::string_view& out) {
    uint32_t length = 0;
    if (!Length(length) || length > Left()) return false;
    out = std::string_view(reinterpret_cast<const char*>(pos_), length);
    pos_ += length;
    return true;
  }

 private:
  const uint8_t* begin_;
  const uint8_t* pos_;
  const uint8_t* end_;
};

}  // namespace bm::nrbf
