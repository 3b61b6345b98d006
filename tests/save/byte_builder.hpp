#pragma once
// Builds MS-NRBF bytes by hand in tests, independent of the game's writer.
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace bm::test {

class ByteBuilder {
 public:
  ByteBuilder& U8(uint8_t b) {
    bytes.push_back(b);
    return *this;
  }
  ByteBuilder& U8s(std::initializer_list<uint8_t> list) {
    bytes.insert(bytes.end(), list.begin(), list.end());
    return *this;
  }
  ByteBuilder& I32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return U8s({static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                static_cast<uint8_t>(u >> 24)});
  }
  ByteBuilder& I64(int64_t v) {
    const auto u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(u >> (8 * i)));
    return *this;
  }
  // LengthPrefixedString: 7 bits per length byte, lowest group first.
  ByteBuilder& Lps(std::string_view text) {
    size_t n = text.size();
    do {
      uint8_t group = n & 0x7F;
      n >>= 7;
      if (n) group |= 0x80;
      U8(group);
    } while (n);
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  // SerializationHeaderRecord: root id, header id -1, version 1.0.
  ByteBuilder& Header(int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
  ByteBuilder& Library(int32_t id, std::string_view name) { return U8(12).I32(id).Lps(name); }
  ByteBuilder& String(int32_t id, std::string_view text) { return U8(6).I32(id).Lps(text); }
  ByteBuilder& Ref(int32_t id) { return U8(9).I32(id); }
  ByteBuilder& Null() { return U8(10); }
  ByteBuilder& End() { return U8(11); }

  std::vector<uint8_t> bytes;
};

}  // namespace bm::test

namespace bm::test {

// One member of a hand-built class record: its name, binary type and additional info bytes.
struct MemberDef {
  std::string_view name;
  uint8_t binaryType;
  std::vector<uint8_t> info;
};

inline constexpr uint8_t kPrimitive = 0, kString = 1, kObject = 2, kClass = 4, kStringArray = 6, kPrimitiveArray = 7;
inline constexpr uint8_t kBool = 1, kInt16 = 7, kInt32 = 8, kInt64 = 9;

// ClassWithMembersAndTypes (record 5) up to, not including, the member values.
inline ByteBuilder& ClassRecord(ByteBuilder& b, int32_t id, std::string_view name,
                                const std::vector<MemberDef>& members, int32_t library) {
  b.U8(5).I32(id).Lps(name).I32(static_cast<int32_t>(members.size()));
  for (const MemberDef& m : members) b.Lps(m.name);
  for (const MemberDef& m : members) b.U8(m.binaryType);
  for (const MemberDef& m : members) b.bytes.insert(b.bytes.end(), m.info.begin(), m.info.end());
  return b.I32(library);
}

}  // namespace bm::test
