// Files written by the .NET binary serializer for the same record (data/make_dotnet_files.cs):
// the game reads them, and writes the same record back to the very same bytes.
#include "progression/nrbf_save_stream.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace bm {
namespace {

std::vector<uint8_t> Fixture(const char* name) {
  const std::filesystem::path path = std::filesystem::path(BM_SOURCE_DIR) / "tests" / "save" / "data" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DotNetFiles, TheDefaultRecordIsTheSameBytes) {
  const std::vector<uint8_t> dotnet = Fixture("dotnet_default.qnd");
  EXPECT_EQ(dotnet.size(), 1923 + kSaveLibraryName.size());
  const std::optional<SaveData> read = ReadSaveStream(dotnet);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, SaveData{});
  EXPECT_EQ(WriteSaveStream(SaveData{}), dotnet);
}

TEST(DotNetFiles, EveryMemberIsReadAndWrittenBackByteForByte) {
  const std::vector<uint8_t> dotnet = Fixture("dotnet_full.qnd");
  const std::optional<SaveData> read = ReadSaveStream(dotnet);
  ASSERT_TRUE(read);
  SaveData expected;
  expected.totalPoints = 123456;
  expected.boostCost = 900;
  expected.distanceCost = 1200;
  expected.boostLevel = 7;
  expected.distanceLevel = 85;
  expected.muteMusic = 1;
  expected.muteSounds = 1;
  expected.eventData = std::vector<int32_t>{100, 200, 350};
  expected.isEventOnce = std::vector<bool>{true, false, true};
  expected.carEventData = std::vector<int32_t>{5, 10};
  expected.isCarEventOnce = std::vector<bool>{false, true};
  expected.highestScore = 4321;
  expected.myCars = 12;
  expected.currentCar = 9;
  expected.carCost[5] = 77;
  expected.carNames[3] = "SNOWY \xC3\x89";
  expected.carNames[70].reset();
  expected.firstGameLaunch = false;
  expected.UniqueUserID = "PLAYER-XYZ";
  expected.unlockedCarsUsingOffertoro = 2;
  expected.rvWatched = 17;
  EXPECT_EQ(*read, expected);
  EXPECT_EQ(WriteSaveStream(*read), dotnet);
}

// The serializer writes a text met twice once and refers back to it, and writes a run of two
// absent names as one null record.
TEST(DotNetFiles, SharedTextsNullRunsAndEmptyArraysAreRead) {
  const std::vector<uint8_t> dotnet = Fixture("dotnet_shared.qnd");
  const std::optional<SaveData> read = ReadSaveStream(dotnet);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->UniqueUserID, "SHARED-ID");
  ASSERT_EQ(read->carNames.size(), 71u);
  EXPECT_EQ(read->carNames[5], "SHARED-ID");
  EXPECT_FALSE(read->carNames[10]);
  EXPECT_FALSE(read->carNames[11]);
  EXPECT_EQ(read->carNames[12], "SNOW MARSHAL");
  EXPECT_EQ(read->eventData, std::vector<int32_t>{});
  EXPECT_EQ(read->isEventOnce, std::vector<bool>{});
  EXPECT_FALSE(read->carEventData);
  // Written back, every text is a record of its own; the record itself is unchanged.
  EXPECT_EQ(ReadSaveStream(WriteSaveStream(*read)), read);
}

}  // namespace
}  // namespace bm
