// Where the game finds the feeds it ships with, and what it says when they are not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "platform/engine/log.hpp"
#include "support/temp_folder.hpp"

namespace bm::app {
namespace {

namespace fs = std::filesystem;

bool Warned(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.find("the game's feeds are missing") != std::string::npos) return true;
  }
  return false;
}

TEST(BundledFeeds, TheBuildStagesThemBesideTheProgramsFolderAsAnInstallDoes) {
  // This test program sits one folder below the build folder, as the game sits in bin/.
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  ASSERT_FALSE(ec);
  const fs::path expected = self.parent_path().parent_path() / "share" / "brindlemoor" / "feeds";
  EXPECT_EQ(GameApp::BundledFeedsDir(), expected.string());
  EXPECT_TRUE(GameApp::BundledFeedsPresent(GameApp::BundledFeedsDir()));
  EXPECT_TRUE(fs::is_regular_file(expected / "Brindlemoor" / "Brindlemoor.json"));
}

TEST(BundledFeeds, AFolderWithoutThemIsNamedInAWarning) {
  test::TempFolder empty("feeds");
  log::ClearCaptured();
  EXPECT_TRUE(GameApp::WarnIfFeedsMissing(empty.path()));
  const std::vector<std::string> lines = log::TakeCaptured();
  ASSERT_TRUE(Warned(lines));
  EXPECT_NE(lines.back().find(empty.path()), std::string::npos) << lines.back();

  // A Brindlemoor folder inside is what makes it the feeds.
  fs::create_directory(fs::path(empty.path()) / "Brindlemoor");
  EXPECT_FALSE(GameApp::WarnIfFeedsMissing(empty.path()));
  EXPECT_FALSE(Warned(log::TakeCaptured()));
}

}  // namespace
}  // namespace bm::app
