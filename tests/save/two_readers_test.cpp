// The save stream is read in one pass when it has the shape our writer gives it, and by the
// general object-table reader otherwise. The two must never disagree: for every stream the single
// pass takes, the general reader gives the very same record.
#include "byte_builder.hpp"
#include "save/nrbf_save_stream.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

namespace bm {
namespace {

using namespace test;

// A fixture that cannot be opened fails the test with its path and gives an empty vector, which
// the readers then refuse.
std::vector<uint8_t> Fixture(const char* name) {
  const std::filesystem::path path = std::filesystem::path(BM_SOURCE_DIR) / "tests" / "save" / "data" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Holds both readers to one result; returns whether the single pass took the stream.
bool ReadersAgree(std::span<const uint8_t> bytes, const std::string& what) {
  // The rule runs one way: the single pass may decline a stream the general reader accepts, but
  // whatever it takes must be accepted by the other with an equal record.
  const std::optional<SaveData> shaped = ReadWriterShapedSaveStream(bytes);
  const std::optional<SaveData> general = ReadSaveStreamGeneral(bytes);
  if (shaped) {
    EXPECT_TRUE(general) << what << ": the single pass read a stream the general reader refuses";
    if (general) {
      EXPECT_TRUE(*shaped == *general) << what << ": the two readers give different records";
    }
  }
  // Holds for refused streams as well: two empty optionals compare equal, so the public entry
  // point must refuse exactly what the general reader refuses.
  EXPECT_EQ(ReadSaveStream(bytes), general) << what;
  return shaped.has_value();
}

// Our class record, built by hand: the members, their types and the library id.
void OurClass(ByteBuilder& b, int32_t id = 1) {
  // The values that follow a class record carry no names and are matched by position, so Head has
  // to write them in this order. The closing 2 is the library id that Head declares.
  ClassRecord(b, id, "SaveData",
              {{"totalPoints", kPrimitive, {kInt32}},
               {"boostCost", kPrimitive, {kInt32}},
               {"distanceCost", kPrimitive, {kInt32}},
               {"boostLevel", kPrimitive, {kInt32}},
               {"distanceLevel", kPrimitive, {kInt32}},
               {"muteMusic", kPrimitive, {kInt32}},
               {"muteSounds", kPrimitive, {kInt32}},
               {"eventData", kPrimitiveArray, {kInt32}},
               {"isEventOnce", kPrimitiveArray, {kBool}},
               {"carEventData", kPrimitiveArray, {kInt32}},
               {"isCarEventOnce", kPrimitiveArray, {kBool}},
               {"highestScore", kPrimitive, {kInt32}},
               {"myCars", kPrimitive, {kInt32}},
               {"currentCar", kPrimitive, {kInt32}},
               {"carCost", kPrimitiveArray, {kInt32}},
               {"carNames", kStringArray, {}},
               {"firstGameLaunch", kPrimitive, {kBool}},
               {"UniqueUserID", kString, {}},
               {"unlockedCarsUsingOffertoro", kPrimitive, {kInt32}},
               {"rvWatched", kPrimitive, {kInt32}}},
              2);
}

// The list and table members refer to these ids; 0 writes a null instead.
struct Refs {
  // The ids are free to choose, but 1 and 2 are already taken by the class record and the library.
  int32_t events = 0, eventFlags = 0, carEvents = 0, carEventFlags = 0, costs = 0, names = 0;
};

// Header, library, our class record and its values; the player ID inline with textId (0: null,
// below 0: a reference to -textId).
ByteBuilder Head(const Refs& r, int32_t textId = 0, std::string_view text = "") {
  // Stops after the last member. The caller still has to write a record for each id it passed in
  // Refs and then the message end, and leaving one out is how some refused cases are made.
  ByteBuilder b;
  // The library text is deliberately not ours: the single pass must go by the shape of the stream
  // and not by this name.
  b.Header(1).Library(2, "Another.Tool, Version=2.0.0.0, Culture=neutral, PublicKeyToken=null");
  OurClass(b);
  auto refer = [&](int32_t id) { id ? b.Ref(id) : b.Null(); };
  // The seven integers from totalPoints to muteSounds; the four lists come next.
  for (int32_t v : {100, 300, 310, 3, 50, 1, 0}) b.I32(v);
  refer(r.events);
  refer(r.eventFlags);
  refer(r.carEvents);
  refer(r.carEventFlags);
  // highestScore, myCars and currentCar, placed between the milestone lists and the two tables.
  b.I32(4400).I32(3).I32(2);
  refer(r.costs);
  refer(r.names);
  b.U8(1);
  if (textId > 0) b.String(textId, text);
  if (textId < 0) b.Ref(-textId);
  if (textId == 0) b.Null();
  b.I32(7).I32(9);
  return b;
}

// Writes a primitive array record: type 15, id, length, element type, then the values. With kInt16
// each value takes two bytes, low byte first, so 300 becomes 2C 01 and -2 becomes FE FF.
void Ints(ByteBuilder& b, int32_t id, std::initializer_list<int32_t> values, uint8_t type = kInt32) {
  b.U8(15).I32(id).I32(static_cast<int32_t>(values.size())).U8(type);
  for (int32_t v : values) type == kInt16 ? b.U8s({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}) : b.I32(v);
}
// Takes raw bytes instead of bools so that a case can write a flag such as 2.
void Flags(ByteBuilder& b, int32_t id, std::initializer_list<uint8_t> values) {
  b.U8(15).I32(id).I32(static_cast<int32_t>(values.size())).U8(kBool).U8s(values);
}
// Opens the table and writes no entries. The caller chains texts, references and nulls until they
// fill the given length.
ByteBuilder& NameTable(ByteBuilder& b, int32_t id, int32_t length) { return b.U8(17).I32(id).I32(length); }

// Filled event lists beside car lists that are present but empty, with negative values and a false
// flag, none of which the default record has.
SaveData Milestones() {
  SaveData d;
  d.eventData = std::vector<int32_t>{50, -100, 1 << 30};
  d.isEventOnce = std::vector<bool>{true, false, true};
  d.carEventData = std::vector<int32_t>{};
  d.isCarEventOnce = std::vector<bool>{};
  d.UniqueUserID = "BR-5C1D-99A0-4E2B";
  d.firstGameLaunch = false;
  d.totalPoints = -7;
  return d;
}

// Absent lists and text, null runs of every length record, empty and long names.
SaveData Gaps() {
  SaveData d;
  d.UniqueUserID.reset();
  // The absent names form one gap of 297, from 3 to 299, and one of 299, from 301 to the end. Both
  // exceed 255 and so need the record with the four-byte count.
  d.carNames.assign(600, std::nullopt);
  d.carNames[1] = "";
  d.carNames[2] = std::string(300, 'N');
  d.carNames[300] = "AFTER A RUN OF 297";
  d.carCost.clear();
  return d;
}

TEST(SaveStreamReaders, OurWritersStreamsTakeTheSinglePass) {
  const struct {
    const char* what;
    SaveData record;
  } cases[] = {{"default", SaveData{}}, {"milestones", Milestones()}, {"gaps", Gaps()}, {"empty tables", [] {
                                                                                           SaveData d;
                                                                                           d.carNames.clear();
                                                                                           d.carCost.clear();
                                                                                           return d;
                                                                                         }()}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = WriteSaveStream(c.record);
    EXPECT_TRUE(ReadersAgree(bytes, c.what)) << c.what;
    // Agreement alone would miss both readers being wrong in the same way, so the result is also
    // held against the record that was written.
    EXPECT_EQ(ReadWriterShapedSaveStream(bytes), c.record) << c.what;
  }
}

TEST(SaveStreamReaders, DotNetFilesAgree) {
  const struct {
    const char* file;
    bool singlePass;
  } cases[] = {{"dotnet_default.qnd", true}, {"dotnet_full.qnd", true},     {"dotnet_id_127.qnd", true},
               {"dotnet_id_128.qnd", true},  {"dotnet_id_16383.qnd", true}, {"dotnet_id_16384.qnd", true},
               {"dotnet_shared.qnd", false}};  // a name refers back to the player ID's text
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = Fixture(c.file);
    // ReadersAgree is content when both readers refuse, so readability has to be asserted first.
    ASSERT_TRUE(ReadSaveStream(bytes)) << c.file;
    EXPECT_EQ(ReadersAgree(bytes, c.file), c.singlePass) << c.file;
  }
}

// Streams of other writers and odd forms: the single pass takes what it can prove reads the
// same, and hands the rest, sound or not, to the general reader.
TEST(SaveStreamReaders, OtherFormsAgreeWithTheGeneralReader) {
  // singlePass is the answer expected from ReadersAgree, and readable whether the general reader
  // gives a record. A case with singlePass true must have readable true as well.
  struct Case {
    std::string what;
    ByteBuilder stream;
    bool singlePass;
    bool readable;
  };
  std::vector<Case> cases;
  auto add = [&](std::string what, bool singlePass, bool readable, ByteBuilder b) {
    cases.push_back({std::move(what), std::move(b), singlePass, readable});
  };
  const Refs all{3, 4, 5, 6, 7, 8};
  // Writes the records in the order in which Head refers to them. The case after next shuffles
  // them to show that ids, not positions, link arrays to members.
  auto arrays = [](ByteBuilder& b) {
    Ints(b, 3, {10, 20});
    Flags(b, 4, {1, 0});
    Ints(b, 5, {});
    Flags(b, 6, {});
    Ints(b, 7, {0, 1500, 3000});
    NameTable(b, 8, 3).Null().String(10, "ONE").String(11, "TWO");
  };
  {
    ByteBuilder b = Head(all, 9, "PLAYER");
    arrays(b);
    add("another tool, our shape", true, true, b.End());
  }
  {
    ByteBuilder b = Head(all, 9, "PLAYER");
    NameTable(b, 8, 3).Null().String(10, "ONE").String(11, "TWO");
    Ints(b, 7, {0, 1500, 3000});
    b.Library(5, "Between.Arrays");
    Flags(b, 6, {});
    Ints(b, 3, {10, 20});
    Ints(b, 5, {});
    Flags(b, 4, {2, 0});  // any non-zero byte is true
    add("arrays in another order, a library between", true, true, b.End());
  }
  {
    ByteBuilder b = Head({}, 0);
    add("every list, table and text null", true, true, b.End());
  }
  {
    ByteBuilder b = Head({0, 0, 0, 0, 7, 8}, 9, "");
    Ints(b, 7, {1});
    // The runs and the text must fill the table exactly: 255 + 300 + 1 + 44 = 600.
    NameTable(b, 8, 600).U8(13).U8(255).U8(14).I32(300).String(10, "LAST").U8(13).U8(44);
    add("null runs of each record", true, true, b.End());
  }
  {
    ByteBuilder b = Head({0, 0, 0, 0, 7, 8}, 9, "P");
    Ints(b, 7, {1});
    // Ids that only rise cannot repeat, which a single pass can tell without a table of those
    // seen. These fall but are still distinct, so the general reader accepts them.
    NameTable(b, 8, 2).String(20, "HIGH").String(12, "LOW");
    add("name ids falling", false, true, b.End());
  }
  {
    ByteBuilder b = Head({0, 0, 0, 0, 7, 8}, 30, "P");
    Ints(b, 7, {1});
    // The same rule across records: the player ID's text has id 30, and a name with id 12 comes
    // after it.
    NameTable(b, 8, 1).String(12, "BELOW THE TEXT");
    add("a name id below the text's", false, true, b.End());
  }
  {
    ByteBuilder b = Head({0, 0, 0, 0, 7, 8}, 9, "P");
    Ints(b, 7, {1});
    NameTable(b, 8, 2).String(10, "SAME").String(10, "ID");
    add("two names, one id", false, false, b.End());
  }
  {
    ByteBuilder b = Head({0, 0, 0, 0, 7, 8}, 9, "P");
    Ints(b, 7, {1});
    // Id 7 already belongs to the price array, and an id may name one object only, whatever its
    // kind.
    NameTable(b, 8, 1).String(7, "THE PRICES' ID");
    add("a name with an array's id", false, false, b.End());
  }
  {
    // Both value lists refer to id 3, so a single array record has to fill two members.
    ByteBuilder b = Head({3, 0, 3, 0, 7, 8}, 9, "P");
    Ints(b, 3, {5, 6});
    Ints(b, 7, {1});
    NameTable(b, 8, 0);
    add("two lists, one array", false, true, b.End());
  }
  {
    ByteBuilder b = Head({0, 0, 0, 0, 7, 8}, 9, "P");
    Ints(b, 7, {1, -2, 300}, kInt16);
    NameTable(b, 8, 0);
    add("prices of another integer type", false, true, b.End());
  }
  {
    ByteBuilder b = Head({0, 0, 0, 0, 7, 8}, 9, "P");
    Ints(b, 7, {1});
    // The second entry is a reference to the first, so both names read "SHARED".
    NameTable(b, 8, 2).String(10, "SHARED").Ref(10);
    add("a shared name", false, true, b.End());
  }
  {
    ByteBuilder b = Head({0, 0, 0, 0, 7, 8}, 9, "P");
    Ints(b, 7, {1});
    NameTable(b, 8, 1).Ref(9);
    add("a name shares the player ID's text", false, true, b.End());
  }
  {
    ByteBuilder b = Head({0, 0, 0, 0, 7, 8}, 9, "P");
    Ints(b, 7, {1});
    NameTable(b, 8, 0);
    // Nothing refers to id 40. The general reader lets such an array pass, while the single pass
    // leaves the stream to it.
    Ints(b, 40, {1, 2});
    add("an array nothing refers to", false, true, b.End());
  }
  {
    ByteBuilder b = Head({0, 0, 0, 0, 7, 8}, 9, "P");
    Ints(b, 7, {1});
    // Head refers to id 8 but no record with that id follows, and an unresolved reference makes
    // the stream unreadable.
    add("the name table missing", false, false, b.End());
  }
  {
    ByteBuilder b = Head({0, 0, 0, 0, 7, 8}, 9, "P");
    Ints(b, 7, {1});
    NameTable(b, 8, 2).U8(13).U8(0).Null().Null();
    add("a null run of zero", false, false, b.End());
  }
  {
    ByteBuilder b = Head({0, 0, 0, 0, 7, 8}, 9, "P");
    Ints(b, 7, {1});
    // A run of three cannot fit in a table of two.
    NameTable(b, 8, 2).U8(14).I32(3);
    add("a null run past the table's end", false, false, b.End());
  }
  {
    ByteBuilder b = Head({0, 0, 0, 0, 7, 8}, 9, "P");
    Ints(b, 7, {1});
    // The run fills the table exactly, so it is the length itself that is refused here, not a
    // mismatch.
    NameTable(b, 8, 5000).U8(14).I32(5000);
    add("a name table longer than a roster", false, false, b.End());
  }
  {
    ByteBuilder b = Head({0, 0, 0, 0, 7, 8}, 9, "P");
    // Unlike 16-bit integers, which the general reader widens for this member, an array of flags
    // is refused as prices.
    Flags(b, 7, {1});
    NameTable(b, 8, 0);
    add("prices as flags", false, false, b.End());
  }
  {
    ByteBuilder b = Head({0, 0, 0, 0, 7, 8}, 9, "P");
    Ints(b, 7, {1});
    NameTable(b, 8, 0);
    // The builder is passed without End(), so the stream stops right after a complete name table.
    add("no message end", false, false, b);
  }
  {
    ByteBuilder b;
    b.Header(1).Library(2, "X");
    // One member of the twenty is enough for the general reader, but the single pass requires the
    // full class record.
    ClassRecord(b, 1, "SaveData", {{"totalPoints", kPrimitive, {kInt32}}}, 2);
    b.I32(5);
    add("a class record of other members", false, true, b.End());
  }
  {
    ByteBuilder b;
    // The header names object 4 as the root while the class record has id 1, so the root is never
    // defined even though the values after it are complete.
    b.Header(4).Library(2, "X");
    OurClass(b, 1);
    // The values in member order: seven integers, four null lists, three integers, two null
    // tables, a flag byte, a null text and two integers.
    for (int i = 0; i < 7; ++i) b.I32(0);
    for (int i = 0; i < 4; ++i) b.Null();
    b.I32(0).I32(0).I32(0).Null().Null().U8(0).Null().I32(0).I32(0);
    add("the header names another root", false, false, b.End());
  }
  {
    // The negative id makes Head write a reference to 20 in place of the text, which comes after
    // both tables. Resolving it means reading ahead, so this goes to the general reader.
    ByteBuilder b = Head({0, 0, 0, 0, 7, 8}, -20);
    Ints(b, 7, {1});
    NameTable(b, 8, 0);
    b.String(20, "WRITTEN LATER");
    add("the player ID referring to a later text", false, true, b.End());
  }
  for (const Case& c : cases) {
    // Checked on its own, because ReadersAgree would pass a stream that both readers wrongly
    // refuse.
    EXPECT_EQ(ReadSaveStreamGeneral(c.stream.bytes).has_value(), c.readable) << c.what;
    EXPECT_EQ(ReadersAgree(c.stream.bytes, c.what), c.singlePass) << c.what;
  }
}

// Damage anywhere in our streams: whatever the single pass still takes, the general reader
// reads the same way.
TEST(SaveStreamReaders, DamagedStreamsAgree) {
  for (const SaveData& record : {SaveData{}, Milestones(), Gaps()}) {
    const std::vector<uint8_t> full = WriteSaveStream(record);
    size_t taken = 0, cases = 0;
    // Every seventh length is tried, and none may be taken by the single pass.
    for (size_t cut = 0; cut < full.size(); cut += 7) {
      EXPECT_FALSE(ReadersAgree(std::span(full.data(), cut), "cut at " + std::to_string(cut)));
    }
    for (size_t at = 0; at < full.size(); ++at) {
      // Five replacements per position: three fixed values, of which 13 starts a null run, then
      // the top bit flipped, which in a length prefix says whether another byte follows, and the
      // value plus one, where 255 wraps to 0.
      for (uint8_t value : {uint8_t{0}, uint8_t{9}, uint8_t{13}, static_cast<uint8_t>(full[at] ^ 0x80),
                            static_cast<uint8_t>(full[at] + 1)}) {
        // A replacement equal to the present byte would leave the stream undamaged and wrongly add
        // to the taken count.
        if (value == full[at]) continue;
        std::vector<uint8_t> bytes = full;
        bytes[at] = value;
        ++cases;
        if (ReadersAgree(bytes, "byte " + std::to_string(at) + " = " + std::to_string(value))) ++taken;
        // Stops at the first disagreement; one bad reader would otherwise report thousands of
        // positions.
        if (::testing::Test::HasFailure()) return;
      }
    }
    // Damage inside values and texts still takes the single pass; damage to the structure not.
    EXPECT_GT(taken, 0u);
    // Together the two bounds show that the loop tried both kinds of damage: some the single pass
    // still takes and some it declines.
    EXPECT_LT(taken, cases);
  }
}

}  // namespace
}  // namespace bm
