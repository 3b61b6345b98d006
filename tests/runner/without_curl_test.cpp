// The game on a machine without libcurl: it starts and plays; feeds from a server fail (the
// log says why, once), the bundled ones are read without it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/game_app.hpp"
#include "app/scenario_runner.hpp"
#include "content/main_scene.hpp"
#include "platform/net/curl_library.hpp"
#include "support/temp_folder.hpp"

namespace bm::app {
namespace {

// Reads the data folder's log.
std::string LogOf(const test::TempFolder& folder) {
  std::ifstream logFile(folder.path() + "/log.txt");
  std::stringstream text;
  text << logFile.rdbuf();
  return text.str();
}

struct Case {
  const char* name;
  bool networkFeeds;  // the feeds from a server (which needs libcurl), else the bundled folder
};

class WithoutCurl : public ::testing::TestWithParam<Case> {
 protected:
  // The process's library is one that cannot be opened, whatever earlier tests opened; the
  // tests after get the real one back.
  void SetUp() override { net::CurlLibrary::SetSharedNameForTests("libbrindlemoor-no-such-curl.so.4"); }
  void TearDown() override { net::CurlLibrary::SetSharedNameForTests(net::CurlLibrary::kName); }
};

TEST_P(WithoutCurl, TheGameStartsAndPlays) {
  test::TempFolder folder;
  LaunchOptions options;
  options.dataDir = folder.path();
  options.seed = 3;
  if (GetParam().networkFeeds) {
    options.settingsFile = folder.path() + "/settings.toml";
    std::ofstream(*options.settingsFile) << "[feeds]\nhost = \"http://127.0.0.1:9\"\n";
  }
  GameApp app(options, content::BuildMainScene);
  app.Start();
  std::ostringstream out;
  ScenarioRunner runner(app, out);
  // The package check's run: the feeds fill the milestone lists, when they can be fetched.
  const std::string lists = GetParam().networkFeeds ? "== null" : "!= []";
  EXPECT_EQ(runner.RunText("consent accept\nnet online\nrestart\nseconds 3\n"
                           "expect save.carEventData " +
                               lists +
                               "\n"
                               "click PlayButton\nseconds 2\nexpect car.z > 5\n",
                           "without curl"),
            0)
      << out.str();

  const std::string log = LogOf(folder);
  const std::string reason =
      "HTTP is unavailable, the game plays offline: cannot load libbrindlemoor-no-such-curl.so.4";
  const size_t first = log.find(reason);
  if (!GetParam().networkFeeds) {
    EXPECT_EQ(first, std::string::npos) << "a feed folder never needs libcurl";
    return;
  }
  EXPECT_TRUE(net::CurlLibrary::Shared()->Failed());
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(reason, first + 1), std::string::npos) << "logged more than once";
}

INSTANTIATE_TEST_SUITE_P(Feeds, WithoutCurl, ::testing::Values(Case{"NetworkFeeds", true}, Case{"BundledFeeds", false}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bm::app
