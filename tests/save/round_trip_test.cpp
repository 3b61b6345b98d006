// What the writer puts down, the reader gives back, member for member.
#include "save/nrbf_save_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace bm {
namespace {

using Names = std::vector<std::optional<std::string>>;

// A refused stream fails the calling test at once, but a default record still comes back, so the
// caller's comparison runs on instead of reading an empty optional.
SaveData RoundTrip(const SaveData& data) {
  const std::vector<uint8_t> bytes = WriteSaveStream(data);
  std::optional<SaveData> back = ReadSaveStream(bytes);
  EXPECT_TRUE(back);
  return back.value_or(SaveData{});
}

// Every member set away from its default, so a member read into the wrong slot shows.
SaveData EveryMemberChanged() {
  // Both tables are altered in place and not replaced, which relies on the default record's own
  // tables being long enough for the indices used below.
  SaveData d;
  d.totalPoints = 123456;
  d.boostCost = 900;
  d.distanceCost = 1200;
  d.boostLevel = 7;
  d.distanceLevel = 85;
  d.muteMusic = 1;
  d.muteSounds = 1;
  d.eventData = std::vector<int32_t>{100, 250, INT32_MAX};
  d.isEventOnce = std::vector<bool>{true, false, true};
  d.carEventData = std::vector<int32_t>{INT32_MIN, 0};
  d.isCarEventOnce = std::vector<bool>{false, true};
  d.highestScore = 4321;
  d.myCars = 12;
  d.currentCar = 9;
  d.carCost[5] = 1;
  // This makes the price table one longer than the default, so a reader that assumed the default
  // length instead of the stored one would fail the comparison.
  d.carCost.push_back(-40);
  d.carNames[3] = "ÜBER SNOW ❄";
  // Index 70 is the last of the 71 default names, so here the name table ends on an absent entry.
  d.carNames[70].reset();
  d.firstGameLaunch = false;
  d.UniqueUserID = "BR-9F3A-77";
  d.unlockedCarsUsingOffertoro = 2;
  d.rvWatched = 31;
  return d;
}

TEST(SaveStreamRoundTrip, DefaultRecordComesBackUnchanged) {
  const SaveData back = RoundTrip(SaveData{});
  EXPECT_EQ(back, SaveData{});
  // Equality alone would also pass if the default changed on both sides. These checks pin that the
  // default lists are absent, not empty.
  EXPECT_FALSE(back.eventData);
  EXPECT_FALSE(back.isCarEventOnce);
  EXPECT_EQ(back.UniqueUserID, std::string()) << "the empty text stays the empty text";
  ASSERT_EQ(back.carNames.size(), 71u);
  EXPECT_FALSE(back.carNames[0]);
}

TEST(SaveStreamRoundTrip, EveryMemberComesBackUnchanged) {
  const SaveData data = EveryMemberChanged();
  EXPECT_EQ(RoundTrip(data), data);
}

TEST(SaveStreamRoundTrip, AbsentAndEmptyAreKeptApart) {
  struct Case {
    const char* what;
    void (*change)(SaveData&);
  };
  // The lambdas capture nothing, which is what lets them convert to the plain function pointers in
  // Case.
  const Case cases[] = {
      {"absent text", [](SaveData& d) { d.UniqueUserID.reset(); }},
      {"empty milestone lists",
       [](SaveData& d) {
         d.eventData.emplace();
         d.isEventOnce.emplace();
         d.carEventData.emplace();
         d.isCarEventOnce.emplace();
       }},
      {"only the flag lists present",
       [](SaveData& d) {
         // Flag lists without their value lists: the four lists are kept independently, so one may
         // be present while its partner is absent.
         d.isEventOnce = std::vector<bool>(3, true);
         d.isCarEventOnce = std::vector<bool>(1, false);
       }},
      {"empty tables",
       [](SaveData& d) {
         d.carCost.clear();
         d.carNames.clear();
       }},
      {"every name absent", [](SaveData& d) { std::fill(d.carNames.begin(), d.carNames.end(), std::nullopt); }},
      {"long milestone lists",
       [](SaveData& d) {
         d.eventData.emplace();
         for (int i = 0; i < 1000; ++i) d.eventData->push_back(i * 50);
         d.isEventOnce = std::vector<bool>(1000, true);
       }},
  };
  for (const Case& c : cases) {
    SaveData data;
    c.change(data);
    EXPECT_EQ(RoundTrip(data), data) << c.what;
  }
}

TEST(SaveStreamRoundTrip, RunsOfAbsentNamesUseTheShortestNullRecord) {
  // Element 0 alone, then 2, 255 and 300 absent names between present ones.
  Names names;
  names.emplace_back(std::nullopt);
  names.emplace_back("A");
  names.insert(names.end(), 2, std::nullopt);
  names.emplace_back("B");
  names.insert(names.end(), 255, std::nullopt);
  names.emplace_back("C");
  names.insert(names.end(), 300, std::nullopt);
  SaveData data;
  data.carNames = names;
  const std::vector<uint8_t> bytes = WriteSaveStream(data);
  EXPECT_EQ(RoundTrip(data).carNames, names);

  auto contains = [&](std::vector<uint8_t> needle) {
    return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) != bytes.end();
  };
  // Record 13 carries a one-byte count: two absent names, then 6, the type byte of the text record
  // for "B".
  EXPECT_TRUE(contains({13, 2, 6}));
  EXPECT_TRUE(contains({13, 255, 6}));
  // 300 does not fit in one byte, so record 14 holds it as four bytes, low byte first: 300 =
  // 0x012C gives 2C 01 00 00.
  EXPECT_TRUE(contains({14, 0x2C, 0x01, 0, 0, 11})) << "the closing run of 300, then the message end";
}

TEST(SaveStreamRoundTrip, LongTextsUseMultiByteLengths) {
  SaveData data;
  // Each length byte carries seven bits: one byte reaches 127 and two reach 16383, so 200 takes
  // two and 20000 takes three.
  data.UniqueUserID = std::string(200, 'x');   // two length bytes
  data.carNames[1] = std::string(20000, 'y');  // three length bytes
  EXPECT_EQ(RoundTrip(data), data);
}

}  // namespace
}  // namespace bm
