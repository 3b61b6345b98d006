// Files written by the .NET binary serializer for the same record (data/make_dotnet_files.cs):
// the game reads them, and writes the same record back to the very same bytes.
#include "save/nrbf_save_stream.hpp"
#include "save/nrbf_writer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

// A text's length prefix takes one more byte from 128 and from 16,384 bytes on. At each side of
// both steps the writer puts down the prefix the .NET serializer does (its files hold a player ID
// of that length), and both the game's and the .NET file read back to the same record.
TEST(DotNetFiles, LengthPrefixesAtEachSideOfTheirSteps) {
  const struct {
    size_t length;
    std::vector<uint8_t> prefix;
  } cases[] = {{127, {0x7F}}, {128, {0x80, 0x01}}, {16383, {0xFF, 0x7F}}, {16384, {0x80, 0x80, 0x01}}};
  for (const auto& c : cases) {
    const std::string text(c.length, 'x');
    std::vector<uint8_t> written;
    nrbf::NrbfWriter(written).String(text);
    ASSERT_EQ(written.size(), c.prefix.size() + c.length) << c.length;
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + static_cast<long>(c.prefix.size())), c.prefix)
        << c.length;

    SaveData record;
    record.UniqueUserID = text;
    const std::vector<uint8_t> dotnet = Fixture(("dotnet_id_" + std::to_string(c.length) + ".qnd").c_str());
    EXPECT_EQ(WriteSaveStream(record), dotnet) << c.length;
    EXPECT_EQ(ReadSaveStream(dotnet), record) << c.length;
    EXPECT_EQ(ReadSaveStream(WriteSaveStream(record)), record) << c.length;
  }
}

}  // namespace
}  // namespace bm
