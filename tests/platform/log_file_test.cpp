// log.txt: rotated at a bounded size, a few older files kept, the newest lines in log.txt.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/engine/log.hpp"
#include "support/temp_dir.hpp"

namespace bm::log {
namespace {

namespace fs = std::filesystem;

TEST(LogFile, IsRotatedAndStaysBounded) {
  test::TempFolder dir;
  Init(dir.path());
  const std::string filler(1000, 'x');
  // Far more than every kept file can hold.
  const int lines = static_cast<int>((kKeptFiles + 3) * kMaxFileBytes / filler.size());
  for (int i = 0; i < lines; ++i) Info("line {} {}", i, filler);
  Info("the last line");
  Init("");  // closes the file
  ClearCaptured();

  std::uintmax_t total = 0;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    ++files;
    const std::uintmax_t size = fs::file_size(entry.path());
    EXPECT_LE(size, kMaxFileBytes) << entry.path();
    total += size;
  }
  EXPECT_EQ(files, kKeptFiles + 1);
  EXPECT_LE(total, (kKeptFiles + 1) * kMaxFileBytes);
  EXPECT_GT(total, kKeptFiles * kMaxFileBytes) << "the older files were not kept";
  const std::string newest = test::ReadText(dir / "log.txt");
  EXPECT_NE(newest.find("the last line"), std::string::npos);
  EXPECT_NE(test::ReadText(dir / ("log.txt." + std::to_string(kKeptFiles))).find("line "), std::string::npos);
}

}  // namespace
}  // namespace bm::log
