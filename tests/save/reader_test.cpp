// Streams of other writers: the reader matches members by name, fills what is missing with zero
// values, and follows every object and null form of the format.
#include "byte_builder.hpp"
#include "save/nrbf_reader.hpp"
#include "save/nrbf_save_stream.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace bm {
namespace {

using namespace test;
using Names = std::vector<std::optional<std::string>>;

// An empty result means that the stream held no usable record.
std::optional<SaveData> Read(const ByteBuilder& b) { return ReadSaveStream(b.bytes); }

// A stream whose root class holds only the given members; the caller appends values and
// trailing records.
ByteBuilder Start(const std::vector<MemberDef>& members, std::string_view className = "SaveData") {
  // Ids 1 and 2 are taken by the class and its library, so callers number their own objects from 3
  // up. Values must follow in the order of the members given, since primitives carry no name or
  // tag of their own.
  ByteBuilder b;
  b.Header(1).Library(2, "Some.Other.Module, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null");
  ClassRecord(b, 1, className, members, 2);
  return b;
}

TEST(SaveStreamReader, MembersInAnotherOrderWithSharedStringAndSkippedIds) {
  ByteBuilder b = Start({{"carNames", kStringArray, {}},
                         {"UniqueUserID", kString, {}},
                         {"rvWatched", kPrimitive, {kInt32}},
                         {"carCost", kPrimitiveArray, {kInt32}},
                         {"firstGameLaunch", kPrimitive, {kBool}},
                         {"totalPoints", kPrimitive, {kInt32}},
                         {"currentCar", kPrimitive, {kInt32}}});
  // A reference may come before the object it names, so the reader can only resolve it once the
  // whole stream has been read.
  b.Ref(40);                 // carNames, written later
  b.String(17, "PLAYER-7");  // UniqueUserID inline, shared below
  // In member order: rvWatched 12, carCost as object 33, firstGameLaunch true, totalPoints -5,
  // currentCar 2.
  b.I32(12).Ref(33).U8(1).I32(-5).I32(2);
  b.U8(15).I32(33).I32(3).U8(kInt32).I32(0).I32(10).I32(20);
  // The four elements are a null, the player ID's text by reference, a new text and a null run
  // with a four-byte count. Ids 17, 33, 40 and 41 leave gaps, so an id cannot serve as a position
  // in a list.
  b.U8(17).I32(40).I32(4).Null().Ref(17).String(41, "FAST ONE").U8(14).I32(1);  // null run of one
  b.End();

  const std::optional<SaveData> d = Read(b);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->UniqueUserID, "PLAYER-7");
  EXPECT_EQ(d->carNames, (Names{std::nullopt, "PLAYER-7", "FAST ONE", std::nullopt}));
  EXPECT_EQ(d->carCost, (std::vector<int32_t>{0, 10, 20}));
  EXPECT_EQ(d->rvWatched, 12);
  EXPECT_EQ(d->totalPoints, -5);
  EXPECT_EQ(d->currentCar, 2);
  EXPECT_TRUE(d->firstGameLaunch);
}

TEST(SaveStreamReader, TheLibraryNameIsNotChecked) {
  // Our own stream under another module name, as another tool would write it.
  SaveData data;
  data.totalPoints = 77;
  const std::vector<uint8_t> ours = WriteSaveStream(data);
  // Offset 22 is the library name's length byte: 17 bytes of header, then the record byte and a
  // four-byte id. Reading it as a single byte holds while the name is shorter than 128 bytes.
  const size_t nameLength = ours[22];
  ByteBuilder b;
  b.bytes.assign(ours.begin(), ours.begin() + 17);
  b.Library(2, "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
  // Continues at the class record, just after the old name: 23 bytes up to the name plus its
  // length.
  b.bytes.insert(b.bytes.end(), ours.begin() + 23 + static_cast<std::ptrdiff_t>(nameLength), ours.end());
  EXPECT_EQ(Read(b), data);
}

TEST(SaveStreamReader, MissingMembersTakeTheZeroValueOfTheirType) {
  ByteBuilder b = Start({{"boostLevel", kPrimitive, {kInt32}}});
  b.I32(7).End();
  const std::optional<SaveData> d = Read(b);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->boostLevel, 7);
  // Zero and not 300, the price a new record starts with: a record that was read does not fall
  // back to a new player's values. The same goes for distanceLevel (50) and myCars (1).
  EXPECT_EQ(d->boostCost, 0);
  EXPECT_EQ(d->distanceLevel, 0);
  EXPECT_EQ(d->myCars, 0);
  EXPECT_FALSE(d->firstGameLaunch);
  EXPECT_FALSE(d->eventData);
  EXPECT_FALSE(d->isCarEventOnce);
  EXPECT_FALSE(d->UniqueUserID) << "a missing text is null, not the empty text";
  // A missing table stays empty instead of being filled with the default 71 entries.
  EXPECT_TRUE(d->carCost.empty());
  EXPECT_TRUE(d->carNames.empty());
}

TEST(SaveStreamReader, UnknownMembersOfEveryKindAreSkipped) {
  // Each unknown value must be consumed exactly, or the known member after it reads wrong.
  ByteBuilder b = Start({{"aDouble", kPrimitive, {6}},
                         {"aChar", kPrimitive, {3}},
                         {"aDecimal", kPrimitive, {5}},
                         {"aDate", kPrimitive, {13}},
                         {"aByte", kPrimitive, {2}},
                         {"inner", kClass, {}},
                         {"again", kClass, {}},
                         {"anObject", kObject, {}},
                         {"highestScore", kPrimitive, {kInt32}}});
  // Class binary types carry a class name and a library id as additional info.
  b.bytes.clear();
  b.Header(1).Library(2, "X");
  // The bytes from Start were cleared, so the class record is written again in full, with its
  // additional info spelled out member by member.
  b.U8(5).I32(1).Lps("SaveData").I32(9);
  for (auto n : {"aDouble", "aChar", "aDecimal", "aDate", "aByte", "inner", "again", "anObject", "highestScore"})
    b.Lps(n);
  b.U8s({0, 0, 0, 0, 0, 4, 4, 2, 0});
  // Additional info in member order: five primitive types, then name and library for each of the
  // two class members, nothing for the object member, and int32 for highestScore. The final 2 is
  // the record's own library id.
  b.U8s({6, 3, 5, 13, 2}).Lps("Inner").I32(2).Lps("Inner").I32(2).U8(kInt32).I32(2);
  b.I64(0x400921FB54442D18);  // 3.14159...
  // A char has no fixed size in the stream: the lead byte 0xE2 announces three bytes. Taking one
  // or two would shift all that follows.
  b.U8s({0xE2, 0x82, 0xAC});  // a three-byte UTF-8 char
  // A decimal is stored as a length-prefixed text, here 1 + 5 bytes, and not as a fixed-size
  // number.
  b.Lps("12.50");
  b.I64(0);
  b.U8(0xFF);
  // inner: an inline class with its own metadata, then a second object reusing it
  ClassRecord(b, 50, "Inner", {{"x", kPrimitive, {kInt32}}, {"s", kString, {}}}, 2);
  b.I32(1).String(52, "inner text");
  // Object 51 gives only its id and the id of object 50, so the reader must have kept that
  // object's member names and types, even though the game has no use for the class. Its values are
  // x = 2 and the text 52, shared.
  b.U8(1).I32(51).I32(50).I32(2).Ref(52);  // ClassWithId
  // An object slot has no declared primitive type, so the value brings its own: the record byte,
  // the type, then eight bytes.
  b.U8(8).U8(kInt64).I64(99);              // MemberPrimitiveTyped in an object slot
  b.I32(4321);
  b.End();

  const std::optional<SaveData> d = Read(b);
  ASSERT_TRUE(d);
  // The last member proves the skipping: one byte too many or too few before it would give another
  // number or no record.
  EXPECT_EQ(d->highestScore, 4321);
}

TEST(SaveStreamReader, ClassWithIdRootReusesTheMetadataOfAnEarlierRecord) {
  ByteBuilder b;
  // The root id is 9, so the SaveData object 1 that comes first must serve only as metadata and as
  // the owner of the shared text.
  b.Header(9).Library(2, "X");
  ClassRecord(b, 1, "SaveData", {{"totalPoints", kPrimitive, {kInt32}}, {"UniqueUserID", kString, {}}}, 2);
  b.I32(111).String(3, "first");
  b.U8(1).I32(9).I32(1);  // object 9, metadata of object 1
  b.I32(222).Ref(3);      // the text of the first object, shared
  b.End();
  const std::optional<SaveData> d = Read(b);
  ASSERT_TRUE(d);
  // 222 comes from object 9; 111 would mean the first SaveData was taken in place of the root.
  EXPECT_EQ(d->totalPoints, 222);
  EXPECT_EQ(d->UniqueUserID, "first");
}

TEST(SaveStreamReader, NullRunsCoverTheirCountOfElements) {
  struct Case {
    const char* what;
    std::vector<uint8_t> elements;  // after the array header
    // The length counts elements, not records: "runs between texts" has 5 elements in 5 records,
    // of which one covers two elements and the last is a single null...
    int32_t length;
    Names expected;
  };
  // Record 13 has a one-byte count and record 14 a four-byte one, lowest byte first: 0x2C, 1 is 44
  // + 256 = 300. A run counts towards the array's length, so a short run of 3 and one text fill a
  // length of 4.
  const std::vector<Case> cases = {
      {"single null", {10}, 1, {std::nullopt}},
      {"multiple of one", {14, 1, 0, 0, 0}, 1, {std::nullopt}},
      {"short run of one", {13, 1}, 1, {std::nullopt}},
      {"short run", {13, 3, 6, 9, 0, 0, 0, 1, 'A'}, 4, {std::nullopt, std::nullopt, std::nullopt, "A"}},
      {"long run", {14, 0x2C, 1, 0, 0}, 300, Names(300)},
      {"runs between texts",
       {6, 9, 0, 0, 0, 1, 'A', 13, 2, 6, 10, 0, 0, 0, 1, 'B', 10},
       5,
       {"A", std::nullopt, std::nullopt, "B", std::nullopt}},
  };
  for (const Case& c : cases) {
    ByteBuilder b = Start({{"carNames", kStringArray, {}}});
    // The array is object 5; the texts inside the cases use ids 9 and 10, so that no id occurs
    // twice.
    b.Ref(5).U8(17).I32(5).I32(c.length);
    b.bytes.insert(b.bytes.end(), c.elements.begin(), c.elements.end());
    b.End();
    const std::optional<SaveData> d = Read(b);
    ASSERT_TRUE(d) << c.what;
    EXPECT_EQ(d->carNames, c.expected) << c.what;
  }
}

TEST(SaveStreamReader, NullRunsAlsoCoverClassMembers) {
  ByteBuilder b = Start({{"UniqueUserID", kString, {}},
                         {"eventData", kPrimitiveArray, {kInt32}},
                         {"carNames", kStringArray, {}},
                         {"myCars", kPrimitive, {kInt32}}});
  // One run of three covers the text, the number array and the name array, though their declared
  // types differ. The next four bytes are then myCars; a reader taking the run as one null would
  // look for records in them.
  b.U8(13).U8(3).I32(4).End();
  const std::optional<SaveData> d = Read(b);
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->UniqueUserID);
  EXPECT_FALSE(d->eventData);
  EXPECT_EQ(d->myCars, 4);
}

TEST(SaveStreamReader, UntypedClassRecordsCarryTypedPrimitives) {
  // Record 2 is a system class and record 3 a class with a library; both list member names without
  // any types.
  for (uint8_t record : {uint8_t{2}, uint8_t{3}}) {
    ByteBuilder b;
    b.Header(1).Library(2, "X");
    b.U8(record).I32(1).Lps("SaveData").I32(3).Lps("myCars").Lps("firstGameLaunch").Lps("eventData");
    if (record == 3) b.I32(2);  // ClassWithMembers names its library
    // Without declared types each primitive comes with its own type byte. The bytes 5, 0 are a
    // 16-bit 5, which an int32 member accepts.
    b.U8(8).U8(kInt16).U8s({5, 0});
    b.U8(8).U8(kBool).U8(1);
    b.Ref(3);
    b.U8(15).I32(3).I32(2).U8(kInt32).I32(7).I32(8);
    b.End();
    const std::optional<SaveData> d = Read(b);
    ASSERT_TRUE(d) << "record " << int{record};
    EXPECT_EQ(d->myCars, 5);
    EXPECT_TRUE(d->firstGameLaunch);
    EXPECT_EQ(d->eventData, (std::vector<int32_t>{7, 8}));
  }
}

TEST(SaveStreamReader, SingleDimensionBinaryArraysAndObjectArraysAreAccepted) {
  ByteBuilder b = Start({{"carCost", kPrimitiveArray, {kInt32}},
                         {"carNames", kStringArray, {}},
                         {"isEventOnce", kPrimitiveArray, {kBool}},
                         {"eventData", kPrimitiveArray, {kInt32}}});
  b.Ref(3).Ref(4).Ref(5).Ref(6);
  // After the id come the array kind (0, single), the rank 1, the length 2, the element type and
  // its info, then the elements.
  b.U8(7).I32(3).U8(0).I32(1).I32(2).U8(kPrimitive).U8(kInt32).I32(0).I32(3000);   // BinaryArray of int
  b.U8(7).I32(4).U8(0).I32(1).I32(2).U8(kString).Null().String(9, "RED");          // BinaryArray of text
  // Kind 3 adds a lower bound for each dimension after the lengths, hence the extra 0 before the
  // element type.
  b.U8(7).I32(5).U8(3).I32(1).I32(2).I32(0).U8(kPrimitive).U8(kBool).U8s({1, 0});  // single-offset, bound 0
  // Wider elements are accepted as long as each value fits int32, as 40 and -2 do.
  b.U8(15).I32(6).I32(2).U8(kInt64).I64(40).I64(-2);                               // 64-bit elements
  b.End();
  const std::optional<SaveData> d = Read(b);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->carCost, (std::vector<int32_t>{0, 3000}));
  EXPECT_EQ(d->carNames, (Names{std::nullopt, "RED"}));
  EXPECT_EQ(d->isEventOnce, (std::vector<bool>{true, false}));
  EXPECT_EQ(d->eventData, (std::vector<int32_t>{40, -2}));
}

TEST(SaveStreamReader, ObjectArrayOfTextsServesAsNameTable) {
  ByteBuilder b = Start({{"carNames", kObject, {}}});
  // The member is declared as a plain object, so its fitness as a name table shows only in the
  // elements. The second one refers back to the first one's text, giving "A" twice.
  b.Ref(3).U8(16).I32(3).I32(2).String(4, "A").Ref(4).End();
  const std::optional<SaveData> d = Read(b);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->carNames, (Names{"A", "A"}));
}

TEST(SaveStreamReader, StreamsWithoutASaveDataRootGiveNoRecord) {
  struct Case {
    const char* what;
    ByteBuilder stream;
  };
  std::vector<Case> cases;
  // The class name must match exactly: another case or a namespace in front makes it a different
  // class.
  for (std::string_view name : {"PlayerData", "savedata", "Brindlemoor.SaveData", ""}) {
    ByteBuilder b = Start({{"totalPoints", kPrimitive, {kInt32}}}, name);
    b.I32(5).End();
    cases.push_back({"class of another name", b});
  }
  {
    ByteBuilder b;
    // Object 1 is a valid SaveData, but the header asks for object 7, and the reader must not pick
    // another object in its place.
    b.Header(7).Library(2, "X");
    ClassRecord(b, 1, "SaveData", {{"totalPoints", kPrimitive, {kInt32}}}, 2);
    b.I32(5).End();
    cases.push_back({"root id names no object", b});
  }
  {
    ByteBuilder b;
    // The root id does exist here, but it names a text whose content happens to be the class name.
    b.Header(1).String(1, "SaveData").End();
    cases.push_back({"root is a text", b});
  }
  {
    ByteBuilder b;
    b.Header(1).End();
    cases.push_back({"no objects", b});
  }
  for (const Case& c : cases) EXPECT_FALSE(Read(c.stream)) << c.what;
}

TEST(SaveStreamReader, ValuesThatDoNotFitTheirMemberGiveNoRecord) {
  struct Case {
    const char* what;
    std::vector<MemberDef> members;
    // First the member's value, then any array it refers to; the loop below adds the end record.
    std::vector<uint8_t> valuesAndArrays;
  };
  // A member present with an unfit value voids the whole record, unlike a missing one, which reads
  // as zero. The 64-bit case holds 2^32 = 4294967296: cutting it to its low 32 bits would pass it
  // off as 0.
  const std::vector<Case> cases = {
      {"text for a number", {{"totalPoints", kString, {}}}, {6, 3, 0, 0, 0, 1, '5'}},
      {"64-bit beyond int32", {{"totalPoints", kPrimitive, {kInt64}}}, {0, 0, 0, 0, 1, 0, 0, 0}},
      {"boolean for a number", {{"totalPoints", kPrimitive, {kBool}}}, {1}},
      {"number for a boolean", {{"firstGameLaunch", kPrimitive, {kInt32}}}, {1, 0, 0, 0}},
      {"reference to nothing", {{"carCost", kPrimitiveArray, {kInt32}}}, {9, 3, 0, 0, 0}},
      {"prices as texts", {{"carCost", kPrimitiveArray, {kInt32}}}, {9, 3, 0, 0, 0, 6, 3, 0, 0, 0, 1, 'x'}},
      {"flags as numbers",
       {{"isEventOnce", kPrimitiveArray, {kInt32}}},
       {9, 3, 0, 0, 0, 15, 3, 0, 0, 0, 1, 0, 0, 0, 8, 1, 0, 0, 0}},
      {"name that is a number array", {{"carNames", kStringArray, {}}}, {9, 3, 0, 0, 0,  17, 3, 0, 0, 0, 1, 0, 0, 0, 9,
                                                                         4, 0, 0, 0, 15, 4,  0, 0, 0, 0, 0, 0, 0, 8}},
      {"two-dimensional prices", {{"carCost", kPrimitiveArray, {kInt32}}}, {9, 3, 0, 0, 0, 7, 3, 0, 0, 0, 2, 2, 0, 0, 0,
                                                                            1, 0, 0, 0, 1, 0, 0, 0, 0, 8, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ByteBuilder b = Start(c.members);
    b.bytes.insert(b.bytes.end(), c.valuesAndArrays.begin(), c.valuesAndArrays.end());
    b.End();
    EXPECT_FALSE(Read(b)) << c.what;
  }
}

// Array elements are read in place, one list per nesting level: an inline array or class inside
// an array must neither overwrite nor shift the elements of the array around it.
TEST(NrbfObjectTable, ObjectsNestedInArraysKeepEveryLevelsValues) {
  ByteBuilder b;
  b.Header(1).Library(2, "X");
  b.U8(16).I32(1).I32(5);                              // object array 1, five elements:
  // Array 2 has length 3 but two records, a text and a run of two nulls; the outer array must
  // still count it as one element.
  b.U8(16).I32(2).I32(3).String(3, "x").U8(13).U8(2);  //   array 2: "x", two nulls
  ClassRecord(b, 5, "P", {{"a", kPrimitive, {kInt32}}, {"s", kString, {}}}, 2);
  b.I32(7).String(6, "in class");  //   class 5: 7, "in class"
  b.String(4, "y").Ref(3).Null();  //   "y", array 2's "x", null
  b.End();

  nrbf::NrbfReader reader;
  ASSERT_TRUE(reader.Parse(b.bytes));
  using Kind = nrbf::Value::Kind;
  const nrbf::Object* outer = reader.Root();
  ASSERT_TRUE(outer);
  const auto elements = reader.Values(*outer);
  ASSERT_EQ(elements.size(), 5u);
  // Objects written inline are stored in the outer array as references to their own ids: array 2,
  // class 5, text 4. The fourth is an explicit reference to text 3, which was first written inside
  // array 2.
  const int32_t refs[] = {2, 5, 4, 3};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(elements[i].kind, Kind::Reference) << i;
    EXPECT_EQ(elements[i].ref, refs[i]) << i;
  }
  EXPECT_EQ(elements[4].kind, Kind::Null);

  const nrbf::Object* inner = reader.Find(2);
  ASSERT_TRUE(inner);
  const auto innerElements = reader.Values(*inner);
  // A null run stays one value with its count, so the number of values (2) can be smaller than the
  // array's length (3). Code that walks the elements has to add up the nulls.
  ASSERT_EQ(innerElements.size(), 2u);
  EXPECT_EQ(innerElements[0].ref, 3);
  EXPECT_EQ(innerElements[1].kind, Kind::Null);
  EXPECT_EQ(innerElements[1].nulls, 2u);
  EXPECT_EQ(inner->length, 3u);

  const nrbf::Object* object = reader.Find(5);
  ASSERT_TRUE(object);
  const auto members = reader.Values(*object);
  ASSERT_EQ(members.size(), 2u);
  // Members of a class inside an array get a list of their own: the number is held in place, the
  // text as a reference to object 6.
  EXPECT_EQ(members[0].Integer(), 7);
  EXPECT_EQ(members[1].ref, 6);
  EXPECT_EQ(reader.Text(*reader.Find(6)), "in class");
  EXPECT_EQ(reader.Text(*reader.Find(3)), "x");
}

}  // namespace
}  // namespace bm
