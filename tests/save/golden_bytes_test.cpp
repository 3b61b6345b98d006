// The default record's bytes, assembled here step by step from the file layout, compared with
// what the game writes.
#include "byte_builder.hpp"
#include "save/nrbf_save_stream.hpp"
#include "support/car_roster.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace bm {
namespace {

using test::ByteBuilder;

// Car n costs n * 1500 * tier; car 1 is free.
int32_t RulePrice(int car) {
  if (car == 1) return 0;
  // Car 24 is the first of tier 3 and costs 24 * 1500 * 3 = 108000.
  const int tier = car <= 12 ? 1 : car <= 23 ? 2 : car <= 34 ? 3 : car <= 45 ? 4 : car <= 56 ? 5 : 6;
  return car * 1500 * tier;
}

// Spelled out here and compared with kSaveLibraryName below, so a change of the game's constant
// shows up as a failure. At 66 bytes it needs one length byte, which the fixed offsets in these
// tests rely on.
constexpr std::string_view kLibrary = "Brindlemoor, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

struct Milestones {
  std::vector<int32_t> eventData{100, 200, 350};
  std::vector<bool> isEventOnce{true, false, true};
  std::vector<int32_t> carEventData{5, 10};
  std::vector<bool> isCarEventOnce{false, true};
};

// Null gives the default record, whose four milestone members are null. Object ids run in the
// order the members are met: the class is 1, the library 2, and arrays are only referenced among
// the values and written out after them.
std::vector<uint8_t> HandBuilt(const Milestones* milestones) {
  ByteBuilder b;
  b.U8(0).I32(1).I32(-1).I32(1).I32(0);    // header: root 1, header -1, v1.0
  b.U8(12).I32(2).Lps(kLibrary);           // library 2
  b.U8(5).I32(1).Lps("SaveData").I32(20);  // class record, object 1
  for (std::string_view name : {"totalPoints",
                                "boostCost",
                                "distanceCost",
                                "boostLevel",
                                "distanceLevel",
                                "muteMusic",
                                "muteSounds",
                                "eventData",
                                "isEventOnce",
                                "carEventData",
                                "isCarEventOnce",
                                "highestScore",
                                "myCars",
                                "currentCar",
                                "carCost",
                                "carNames",
                                "firstGameLaunch",
                                "UniqueUserID",
                                "unlockedCarsUsingOffertoro",
                                "rvWatched"}) {
    b.Lps(name);
  }
  // One binary type per member, in the order of the names: 0 a primitive, 7 a primitive array, 6 a
  // text array, 1 a text.
  b.U8s({0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 0, 0, 0, 7, 6, 0, 1, 0, 0});
  // Only primitives and primitive arrays carry a type byte here (8 for int32, 1 for boolean).
  // carNames and UniqueUserID carry none, so 20 members give 18 bytes.
  b.U8s({8, 8, 8, 8, 8, 8, 8, 8, 1, 8, 1, 8, 8, 8, 8, 1, 8, 8});
  b.I32(2);  // library id
  // values
  b.I32(0).I32(300).I32(300).I32(3).I32(50).I32(0).I32(0);
  int32_t id = 3;
  if (milestones) {
    b.U8(9).I32(3).U8(9).I32(4).U8(9).I32(5).U8(9).I32(6);
    id = 7;
  } else {
    // A null takes one byte and no id, where a reference takes five bytes and uses up an id.
    b.U8(10).U8(10).U8(10).U8(10);
  }
  // The ids must be drawn in this order, carCost, carNames, then UniqueUserID: 3, 4, 5 without
  // milestones and 7, 8, 9 with them.
  const int32_t carCostId = id++;
  b.I32(0).I32(1).I32(1);  // highestScore, myCars, currentCar
  b.U8(9).I32(carCostId);
  const int32_t carNamesId = id++;
  b.U8(9).I32(carNamesId);
  b.U8(1);                    // firstGameLaunch
  // A text is written in place with its own id, unlike the arrays.
  b.U8(6).I32(id++).Lps("");  // UniqueUserID, the empty text
  b.I32(0).I32(0);            // offerwall cars, rvWatched
  // arrays in id order
  if (milestones) {
    auto ints = [&](int32_t arrayId, const std::vector<int32_t>& v) {
      b.U8(15).I32(arrayId).I32(static_cast<int32_t>(v.size())).U8(8);
      for (int32_t x : v) b.I32(x);
    };
    auto flags = [&](int32_t arrayId, const std::vector<bool>& v) {
      b.U8(15).I32(arrayId).I32(static_cast<int32_t>(v.size())).U8(1);
      for (bool x : v) b.U8(x ? 1 : 0);
    };
    ints(3, milestones->eventData);
    flags(4, milestones->isEventOnce);
    ints(5, milestones->carEventData);
    flags(6, milestones->isCarEventOnce);
  }
  // The 71 elements start with a 0 for entry 0, which belongs to no car and so is written apart
  // from the loop.
  b.U8(15).I32(carCostId).I32(71).U8(8).I32(0);
  for (int car = 1; car <= 70; ++car) b.I32(RulePrice(car));
  b.U8(17).I32(carNamesId).I32(71).U8(10);
  // Names take the ids after UniqueUserID, 6 to 75 without milestones and 10 to 79 with them.
  for (std::string_view name : test::kCarRoster) b.U8(6).I32(id++).Lps(name);
  b.U8(11);
  return b.bytes;
}

SaveData WithMilestones(const Milestones& m) {
  SaveData data;
  data.eventData = m.eventData;
  data.isEventOnce = m.isEventOnce;
  data.carEventData = m.carEventData;
  data.isCarEventOnce = m.isCarEventOnce;
  return data;
}

TEST(SaveStreamGolden, DefaultRecordMatchesTheLayoutByteForByte) {
  const std::vector<uint8_t> expected = HandBuilt(nullptr);
  const std::vector<uint8_t> written = WriteSaveStream(SaveData{});
  // The loop below indexes both vectors, so equal sizes must be settled first. Comparing byte by
  // byte then names the first offset that differs.
  ASSERT_EQ(written.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(written[i], expected[i]) << "byte " << i;
  EXPECT_EQ(written.size(), 1923 + kLibrary.size());
  EXPECT_EQ(kSaveLibraryName, kLibrary);
}

TEST(SaveStreamGolden, SectionSizesAreThoseOfTheLayout) {
  const std::vector<uint8_t> bytes = WriteSaveStream(SaveData{});
  // The header is 17 bytes (one record byte and four int32) and the library record is 6 bytes plus
  // its name: record byte, id and length byte.
  const size_t classStart = 17 + 6 + kLibrary.size();
  const size_t valuesStart = classStart + 305;
  // The 69 bytes of values are 7 * 4 for the first numbers, 4 nulls, 3 * 4 for the scores and
  // cars, two references of 5, 1 flag, 6 for the empty text and 2 * 4 for the last numbers.
  const size_t arraysStart = valuesStart + 69;
  // Prices take a 10-byte array header and 71 * 4 = 284 bytes of elements.
  const size_t namesStart = arraysStart + 294;
  ASSERT_EQ(bytes.size(), namesStart + 1231 + 1);
  EXPECT_EQ(bytes[classStart], 5);
  EXPECT_EQ(bytes[arraysStart], 15);
  EXPECT_EQ(bytes[namesStart], 17);
  EXPECT_EQ(bytes[namesStart + 9], 10) << "element 0 is the single null record";
  EXPECT_EQ(bytes.back(), 11);
}

TEST(SaveStreamGolden, MilestoneArraysTakeIdsThreeToSixAndShiftTheRest) {
  const Milestones m;
  const std::vector<uint8_t> expected = HandBuilt(&m);
  const std::vector<uint8_t> written = WriteSaveStream(WithMilestones(m));
  ASSERT_EQ(written, expected);

  // The member values name eventData 3 .. carNames 8 and UniqueUserID 9.
  const size_t values = 17 + 6 + kLibrary.size() + 305;
  // Ids are stored lowest byte first, so the bytes 7, 0, 0, 0 read as 7.
  auto id_at = [&](size_t offset) {
    return static_cast<int32_t>(written[offset] | written[offset + 1] << 8 | written[offset + 2] << 16 |
                                written[offset + 3] << 24);
  };
  const size_t firstRef = values + 7 * 4;
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(written[firstRef + 5 * k], 9);
    EXPECT_EQ(id_at(firstRef + 5 * k + 1), 3 + k);
  }
  // Past four references of 5 bytes and three int32. From here carCost's id is at +1, carNames' id
  // at +6, the flag at +10 and the UniqueUserID record at +11.
  const size_t carCostRef = firstRef + 20 + 12;
  EXPECT_EQ(id_at(carCostRef + 1), 7);
  EXPECT_EQ(id_at(carCostRef + 6), 8);
  EXPECT_EQ(written[carCostRef + 10], 1);  // firstGameLaunch
  EXPECT_EQ(written[carCostRef + 11], 6);
  EXPECT_EQ(id_at(carCostRef + 12), 9);
}

TEST(SaveStreamGolden, WithoutMilestonesCarTablesAreThreeAndFourNamesFromSix) {
  const std::vector<uint8_t> written = WriteSaveStream(SaveData{});
  const size_t values = 17 + 6 + kLibrary.size() + 305;
  auto id_at = [&](size_t offset) {
    return static_cast<int32_t>(written[offset] | written[offset + 1] << 8 | written[offset + 2] << 16 |
                                written[offset + 3] << 24);
  };
  // The four milestone members are single null bytes here, hence 4 where the test above has 20.
  const size_t carCostRef = values + 7 * 4 + 4 + 12;
  EXPECT_EQ(id_at(carCostRef + 1), 3);
  EXPECT_EQ(id_at(carCostRef + 6), 4);
  EXPECT_EQ(id_at(carCostRef + 12), 5);
  // The last 10 bytes are the names array's record byte, id and length (9) and the null of element
  // 0.
  const size_t firstName = values + 69 + 294 + 10;
  EXPECT_EQ(written[firstName], 6);
  EXPECT_EQ(id_at(firstName + 1), 6);
  // The 70th name is the last text record before the message end.
  const size_t lastName = written.size() - 1 - (1 + 4 + 1 + test::kCarRoster.back().size());
  EXPECT_EQ(written[lastName], 6);
  // Seventy names counted from id 6 end at 6 + 69 = 75.
  EXPECT_EQ(id_at(lastName + 1), 75);
}

}  // namespace
}  // namespace bm
