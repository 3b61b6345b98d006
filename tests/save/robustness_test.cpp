// Damaged and hostile streams: every one is rejected or read without crashing, reading outside
// the buffer (the asan preset checks that), recursing without bound or allocating far beyond
// the input's size.
#include "byte_builder.hpp"
#include "save/nrbf_save_stream.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

namespace {
std::atomic<bool> gTrack{false};
std::atomic<size_t> gLargest{0};
}  // namespace

// Records the largest single allocation while a test asks for it.
void* operator new(std::size_t size) {
  if (gTrack.load(std::memory_order_relaxed)) {
    size_t seen = gLargest.load(std::memory_order_relaxed);
    while (size > seen && !gLargest.compare_exchange_weak(seen, size)) {
    }
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// GCC takes the malloc-based pair for a mismatch once both are inlined; they match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace bm {
namespace {

using namespace test;

// The largest allocation made while reading bytes.
size_t LargestAllocationReading(const std::vector<uint8_t>& bytes, std::optional<SaveData>& result) {
  gLargest = 0;
  gTrack = true;
  result = ReadSaveStream(bytes);
  gTrack = false;
  return gLargest;
}

SaveData WithMilestones() {
  SaveData d;
  d.eventData = std::vector<int32_t>{50, 100};
  d.isEventOnce = std::vector<bool>{true, false};
  d.carEventData = std::vector<int32_t>{3};
  d.isCarEventOnce = std::vector<bool>{false};
  d.UniqueUserID = "ID";
  return d;
}

TEST(SaveStreamDamage, EveryCutOfTheFileIsRejected) {
  for (const SaveData& record : {SaveData{}, WithMilestones()}) {
    const std::vector<uint8_t> full = WriteSaveStream(record);
    ASSERT_TRUE(ReadSaveStream(full));
    for (size_t cut = 0; cut < full.size(); ++cut) {
      ASSERT_FALSE(ReadSaveStream(std::span(full.data(), cut))) << "cut at " << cut;
    }
  }
}

TEST(SaveStreamDamage, RandomByteDamageNeverBreaksTheReader) {
  const std::vector<uint8_t> full = WriteSaveStream(WithMilestones());
  std::mt19937 rng(1234);
  size_t readable = 0;
  for (int round = 0; round < 20000; ++round) {
    std::vector<uint8_t> bytes = full;
    const int hits = 1 + round % 4;
    for (int h = 0; h < hits; ++h) {
      bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
    }
    std::optional<SaveData> result;
    ASSERT_LT(LargestAllocationReading(bytes, result), 64u * 1024) << "round " << round;
    if (result) ++readable;
  }
  // Damage inside values and texts still reads; damage to the structure does not.
  EXPECT_GT(readable, 0u);
  EXPECT_LT(readable, 20000u);
}

TEST(SaveStreamDamage, HostileCountsAreRejectedWithoutLargeAllocations) {
  struct Case {
    const char* what;
    ByteBuilder stream;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, auto build) {
    ByteBuilder b;
    b.Header(1).Library(2, "X");
    build(b);
    cases.push_back({what, b});
  };
  add("member count beyond the bytes", [](ByteBuilder& b) { b.U8(5).I32(1).Lps("SaveData").I32(0x7FFFFFFF).End(); });
  add("negative member count", [](ByteBuilder& b) { b.U8(5).I32(1).Lps("SaveData").I32(-1).End(); });
  add("text length beyond the bytes", [](ByteBuilder& b) { b.U8(6).I32(1).U8s({0xFF, 0xFF, 0xFF, 0xFF, 0x07}).End(); });
  add("text length of six groups", [](ByteBuilder& b) {
    b.U8(6).I32(1).U8s({0x80, 0x80, 0x80, 0x80, 0x80, 0x01}).End();
  });
  add("primitive array beyond the bytes",
      [](ByteBuilder& b) { b.U8(15).I32(1).I32(0x7FFFFFFF).U8(kInt32).I32(0).End(); });
  add("negative array length", [](ByteBuilder& b) { b.U8(17).I32(1).I32(-3).End(); });
  add("null run past the array end", [](ByteBuilder& b) { b.U8(17).I32(1).I32(2).U8(13).U8(3).End(); });
  add("null run of zero", [](ByteBuilder& b) { b.U8(17).I32(1).I32(2).U8(13).U8(0).Null().Null().End(); });
  add("rank product overflow", [](ByteBuilder& b) {
    b.U8(7).I32(1).U8(2).I32(3).I32(0x10000).I32(0x10000).I32(0x10000).U8(kPrimitive).U8(kInt32).End();
  });
  add("unknown metadata", [](ByteBuilder& b) { b.U8(1).I32(1).I32(77).End(); });
  add("method call record", [](ByteBuilder& b) { b.U8(21).I32(0).End(); });
  add("unknown record type", [](ByteBuilder& b) { b.U8(99).End(); });
  add("reference at top level", [](ByteBuilder& b) { b.Ref(1).End(); });
  add("two objects with one id", [](ByteBuilder& b) {
    ClassRecord(b, 1, "SaveData", {{"totalPoints", kPrimitive, {kInt32}}}, 2);
    b.I32(1).String(1, "dup").End();
  });
  add("huge name table from one null run", [](ByteBuilder& b) {
    ClassRecord(b, 1, "SaveData", {{"carNames", kStringArray, {}}}, 2);
    b.Ref(3).U8(17).I32(3).I32(0x7FFFFFFF).U8(14).I32(0x7FFFFFFF).End();
  });
  add("nesting without end", [](ByteBuilder& b) {
    ClassRecord(b, 1, "SaveData", {{"deep", kObject, {}}}, 2);
    for (int i = 0; i < 100000; ++i) b.U8(16).I32(10 + i).I32(1);  // each array holds the next
    b.Null().End();
  });
  add("reused metadata made of null runs", [](ByteBuilder& b) {
    std::vector<MemberDef> many;
    static const std::vector<std::string> names = [] {
      std::vector<std::string> n;
      for (int i = 0; i < 250; ++i) n.push_back("m" + std::to_string(i));
      return n;
    }();
    for (const std::string& n : names) many.push_back({n, kObject, {}});
    ClassRecord(b, 1, "SaveData", many, 2);
    b.U8(13).U8(250);
    for (int i = 0; i < 20000; ++i) b.U8(1).I32(100 + i).I32(1).U8(13).U8(250);
    b.End();
  });
  {
    ByteBuilder b;
    b.U8(0).I32(1).I32(-1).I32(2).I32(0).End();
    cases.push_back({"version 2 header", b});
  }
  {
    ByteBuilder b;
    b.U8(12).I32(2).Lps("X").End();
    cases.push_back({"no header", b});
  }

  for (const Case& c : cases) {
    std::optional<SaveData> result;
    const size_t largest = LargestAllocationReading(c.stream.bytes, result);
    EXPECT_FALSE(result) << c.what;
    EXPECT_LT(largest, 64 * c.stream.bytes.size() + 64 * 1024) << c.what;
  }
}

// A length prefix holds at most 31 bits in at most five bytes. In an otherwise sound file the
// player ID's prefix is swapped for longer forms: five bytes that still say 0 are read, while a
// fifth byte with bits past the 32-bit range (which would wrap to 0) and a sixth byte are refused.
TEST(SaveStreamDamage, LengthPrefixesPastFiveBytesOrThirtyOneBitsAreRefused) {
  SaveData record;
  record.UniqueUserID = "~";
  const std::vector<uint8_t> sound = WriteSaveStream(record);
  // The ID's text record: type 6, its id, the prefix 1 and the text.
  size_t at = 0;
  for (size_t i = 5; i + 1 < sound.size(); ++i) {
    if (sound[i - 5] == 6 && sound[i] == 1 && sound[i + 1] == '~') at = i;
  }
  ASSERT_NE(at, 0u);
  const auto withPrefix = [&](std::vector<uint8_t> prefix) {
    std::vector<uint8_t> bytes(sound.begin(), sound.begin() + static_cast<long>(at));
    bytes.insert(bytes.end(), prefix.begin(), prefix.end());
    bytes.insert(bytes.end(), sound.begin() + static_cast<long>(at + 2), sound.end());
    return bytes;
  };
  const std::optional<SaveData> zero = ReadSaveStream(withPrefix({0x80, 0x80, 0x80, 0x80, 0x00}));
  ASSERT_TRUE(zero) << "the file around the prefix must be sound";
  EXPECT_EQ(zero->UniqueUserID, "");
  EXPECT_FALSE(ReadSaveStream(withPrefix({0x80, 0x80, 0x80, 0x80, 0x10}))) << "2^32, which wraps to 0";
  EXPECT_FALSE(ReadSaveStream(withPrefix({0x80, 0x80, 0x80, 0x80, 0x08}))) << "2^31";
  EXPECT_FALSE(ReadSaveStream(withPrefix({0x80, 0x80, 0x80, 0x80, 0x80, 0x00}))) << "six bytes";
}

}  // namespace
}  // namespace bm
