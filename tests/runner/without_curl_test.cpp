// The game on a machine without libcurl: it starts, plays as it does offline from the feeds,
// and its log says why once.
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

TEST(WithoutCurl, TheGameStartsAndPlaysWithoutItsFeeds) {
  net::CurlLibrary::SetSharedNameForTests("libbrindlemoor-no-such-curl.so.4");
  test::TempFolder folder;
  LaunchOptions options;
  options.dataDir = folder.path();
  options.seed = 3;
  GameApp app(options, content::BuildMainScene);
  app.Start();
  std::ostringstream out;
  ScenarioRunner runner(app, out);
  // The package check's run: with the feeds it would fill the milestone lists.
  EXPECT_EQ(runner.RunText("consent accept\nnet online\nrestart\nseconds 3\n"
                           "expect save.carEventData == null\n"
                           "click PlayButton\nseconds 2\nexpect car.z > 5\n",
                           "without curl"),
            0)
      << out.str();
  EXPECT_TRUE(net::CurlLibrary::Shared()->Failed());

  std::ifstream logFile(folder.path() + "/log.txt");
  std::stringstream text;
  text << logFile.rdbuf();
  const std::string log = text.str();
  const std::string reason = "HTTP is unavailable, the game plays offline: cannot load libbrindlemoor-no-such-curl.so.4";
  const size_t first = log.find(reason);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(reason, first + 1), std::string::npos) << "logged more than once";
}

}  // namespace
}  // namespace bm::app
