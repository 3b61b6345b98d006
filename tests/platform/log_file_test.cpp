// log.txt: rotated before a line would take it past 1 MiB, three older files kept, the newest
// lines in log.txt; and the runner's capture of recent lines, which keeps the last 10,000.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/log.hpp"
#include "platform/storage/log_file.hpp"
#include "support/temp_dir.hpp"

namespace bm::log {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kMebibyte = 1048576;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(LogFile, IsRotatedAndStaysBounded) {
  test::TempFolder dir;
  storage::OpenLogFile(dir.path());
  const std::string filler(1000, 'x');
  // About 6 MiB: far more than the four files hold.
  for (int i = 0; i < 6 * 1050; ++i) Info("line {} {}", i, filler);
  Info("the last line");
  SetFileSink(nullptr);  // closes the file
  ClearCaptured();

  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"log.txt", "log.txt.1", "log.txt.2", "log.txt.3"}));
  for (const char* name : {"log.txt.1", "log.txt.2", "log.txt.3"}) {
    const std::uintmax_t size = fs::file_size(dir / name);
    EXPECT_LE(size, kMebibyte) << name;
    // Full up to the last line that fitted.
    EXPECT_GT(size, kMebibyte - 1100) << name;
  }
  EXPECT_NE(test::ReadText(dir / "log.txt").find("the last line"), std::string::npos);
  EXPECT_NE(test::ReadText(dir / "log.txt.3").find("line "), std::string::npos);
}

// The bytes the version line at the open and one line of `message` take in the file.
struct LineSizes {
  std::uintmax_t opening = 0;
  std::uintmax_t line = 0;
};
LineSizes Measure(const std::string& message) {
  test::TempFolder dir;
  storage::OpenLogFile(dir.path());
  LineSizes sizes;
  sizes.opening = fs::file_size(dir / "log.txt");
  Info("{}", message);
  sizes.line = fs::file_size(dir / "log.txt") - sizes.opening;
  SetFileSink(nullptr);
  ClearCaptured();
  return sizes;
}

TEST(LogFile, ALineIsWrittenUpToOneMebibyteAndOnePastItStartsANewFile) {
  const std::string message = "the line that meets the limit";
  const LineSizes sizes = Measure(message);
  for (const std::uintmax_t over : {0, 1}) {
    SCOPED_TRACE(over ? "a byte past the limit" : "exactly at the limit");
    test::TempFolder dir;
    // An older log so full that the opening line and the message end it at 1 MiB (or a byte past).
    const std::string older(kMebibyte - sizes.opening - sizes.line + over, 'o');
    test::WriteText(dir / "log.txt", older);
    storage::OpenLogFile(dir.path());
    Info("{}", message);
    SetFileSink(nullptr);
    ClearCaptured();
    if (over == 0) {
      EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"log.txt"});
      EXPECT_EQ(fs::file_size(dir / "log.txt"), kMebibyte);
    } else {
      EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"log.txt", "log.txt.1"}));
      EXPECT_EQ(fs::file_size(dir / "log.txt.1"), kMebibyte - sizes.line + 1);
      EXPECT_EQ(fs::file_size(dir / "log.txt"), sizes.line);
      EXPECT_NE(test::ReadText(dir / "log.txt").find(message), std::string::npos);
    }
  }
}

TEST(LogCapture, KeepsTheLastTenThousandLines) {
  const Level console = ConsoleLevel();
  SetConsoleLevel(Level::kError);  // twenty thousand lines on the console say nothing
  for (const int lines : {10000, 10001}) {
    SCOPED_TRACE(std::to_string(lines) + " lines");
    ClearCaptured();
    for (int i = 1; i <= lines; ++i) Debug("captured {}", i);
    const std::vector<std::string> kept = TakeCaptured();
    ASSERT_EQ(kept.size(), 10000u);
    EXPECT_EQ(kept.front(), "captured " + std::to_string(lines - 9999));
    EXPECT_EQ(kept.back(), "captured " + std::to_string(lines));
  }
  SetConsoleLevel(console);
}

}  // namespace
}  // namespace bm::log
