// The save reader's seed corpus stays what it stands for: the default save file as the game's own
// writer makes it, and records the reader takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "save/nrbf_save_stream.hpp"

namespace bm {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = BM_SOURCE_DIR;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzSeeds, TheSaveSeedIsTheDefaultSaveFile) {
  const std::string seed = ReadText(kSource / "fuzz/corpus/nrbf_reader/svd.qnd");
  const std::vector<uint8_t> written = WriteSaveStream(SaveData{});
  EXPECT_EQ(std::vector<uint8_t>(seed.begin(), seed.end()), written);
}

TEST(FuzzSeeds, EverySeedOfTheSaveReaderReadsBack) {
  for (const auto& entry : fs::directory_iterator(kSource / "fuzz/corpus/nrbf_reader")) {
    const std::string bytes = ReadText(entry.path());
    EXPECT_TRUE(ReadSaveStream(std::vector<uint8_t>(bytes.begin(), bytes.end()))) << entry.path();
  }
}

}  // namespace
}  // namespace bm
