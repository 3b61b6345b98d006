#include "platform/settings/settings.hpp"

#include <gtest/gtest.h>

#include "platform/storage/data_folder.hpp"
#include "support/temp_dir.hpp"

namespace bm::settings {
namespace {

using test::TempFolder;
using test::WriteText;

const std::string kFeeds = "/opt/brindlemoor/feeds";

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { storage::DataFolder::Use(dir.path()); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir / name;
    WriteText(path, text);
    return path;
  }

  TempFolder dir;
};

TEST_F(SettingsTest, NoSettingsFileMeansEveryDefault) {
  const Settings s = LoadSettings(std::nullopt, kFeeds);
  EXPECT_EQ(s.feeds.host, "file:///opt/brindlemoor/feeds");
  EXPECT_EQ(s.feeds.timeout_s, 30.0);
  EXPECT_EQ(s.feeds.ca_file, "");
  EXPECT_EQ(s.network.reachability, Reachability::Auto);
  EXPECT_EQ(s.ads.sdk_key, "");
  EXPECT_EQ(s.ads.banner_unit, "");
  EXPECT_EQ(s.ads.revive_unit, "");
  EXPECT_EQ(s.ads.triple_unit, "");
  EXPECT_EQ(s.ads.fill_rate, 1.0);
  EXPECT_EQ(s.ads.load_latency_s, 1.0);
  EXPECT_EQ(s.ads.video_seconds, 5.0);
  EXPECT_EQ(s.consent.publisher_code, "");
  EXPECT_EQ(s.consent.answer, ConsentAnswer::Ask);
  EXPECT_EQ(s.attribution.api_key, "");
}

TEST_F(SettingsTest, FeedFolderBecomesAnAbsoluteEncodedFileAddress) {
  EXPECT_EQ(FileUrl("/srv/my feeds/"), "file:///srv/my%20feeds");
  EXPECT_EQ(FileUrl("/a/b/../c#1"), "file:///a/c%231");
  const std::string relative = FileUrl("feeds");
  EXPECT_EQ(relative.rfind("file:///", 0), 0u) << relative;
  EXPECT_TRUE(relative.ends_with("/feeds")) << relative;
}

const char* const kEveryKey = R"(
[feeds]
host = "https://cdn.example.com/games/"
timeout_s = 12.5
ca_file = "test-ca.pem"
[network]
reachability = "offline"
[ads]
sdk_key = "K-abc"
banner_unit = "0123456789abcdef"
revive_unit = "1111111111111111"
triple_unit = "2222222222222222"
fill_rate = 0.25
load_latency_s = 0
video_seconds = 2.5
[consent]
publisher_code = "p-ABCDEFGHIJKLM"
answer = "error"
[attribution]
api_key = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"
)";

TEST_F(SettingsTest, ExplicitFileOverridesEveryKey) {
  WriteText(dir / "test-ca.pem", "-----BEGIN CERTIFICATE-----\n");
  const Settings s = LoadSettings(Write("custom.toml", kEveryKey), kFeeds);
  EXPECT_EQ(s.feeds.host, "https://cdn.example.com/games");
  EXPECT_EQ(s.feeds.timeout_s, 12.5);
  EXPECT_EQ(s.feeds.ca_file, dir / "test-ca.pem");  // relative to the settings file
  EXPECT_EQ(s.network.reachability, Reachability::Offline);
  EXPECT_EQ(s.ads.sdk_key, "K-abc");
  EXPECT_EQ(s.ads.banner_unit, "0123456789abcdef");
  EXPECT_EQ(s.ads.revive_unit, "1111111111111111");
  EXPECT_EQ(s.ads.triple_unit, "2222222222222222");
  EXPECT_EQ(s.ads.fill_rate, 0.25);
  EXPECT_EQ(s.ads.load_latency_s, 0.0);
  EXPECT_EQ(s.ads.video_seconds, 2.5);
  EXPECT_EQ(s.consent.publisher_code, "p-ABCDEFGHIJKLM");
  EXPECT_EQ(s.consent.answer, ConsentAnswer::Error);
  EXPECT_EQ(s.attribution.api_key, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
}

TEST_F(SettingsTest, MultisamplingIsOffTwoOrFourAndFourByDefault) {
  EXPECT_EQ(LoadSettings(Write("none.toml", ""), kFeeds).video.msaa, 4);
  for (const int n : {0, 2, 4}) {
    const Settings s = LoadSettings(Write("msaa.toml", "[video]\nmsaa = " + std::to_string(n) + "\n"), kFeeds);
    EXPECT_EQ(s.video.msaa, n);
  }
}

TEST_F(SettingsTest, DataFolderFileIsUsedAndUnsetKeysKeepDefaults) {
  Write("settings.toml", "[network]\nreachability = \"online\"\n[consent]\nanswer = \"reject\"\n");
  const Settings s = LoadSettings(std::nullopt, kFeeds);
  EXPECT_EQ(s.network.reachability, Reachability::Online);
  EXPECT_EQ(s.consent.answer, ConsentAnswer::Reject);
  EXPECT_EQ(s.feeds.host, "file:///opt/brindlemoor/feeds");
  EXPECT_EQ(s.ads.fill_rate, 1.0);
}

TEST_F(SettingsTest, MissingExplicitFileIsAnErrorNamingIt) {
  const std::string path = dir / "nope.toml";
  try {
    LoadSettings(path, kFeeds);
    FAIL() << "no error";
  } catch (const SettingsError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(path + ":", 0), 0u) << e.what();
  }
}

TEST_F(SettingsTest, MalformedDataFolderFileIsAnErrorNotDefaults) {
  const std::string path = Write("settings.toml", "[ads\n");
  try {
    LoadSettings(std::nullopt, kFeeds);
    FAIL() << "no error";
  } catch (const SettingsError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(path + ":1: ", 0), 0u) << e.what();
  }
}

struct BadCase {
  const char* name;
  const char* text;
  int line;
  const char* message;  // part of what follows "FILE:LINE: "
};

class SettingsErrorTest : public SettingsTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(SettingsErrorTest, NamesFileAndLine) {
  const BadCase& c = GetParam();
  const std::string path = Write("bad.toml", c.text);
  try {
    LoadSettings(path, kFeeds);
    FAIL() << "no error for " << c.name;
  } catch (const SettingsError& e) {
    const std::string what = e.what();
    const std::string prefix = path + ":" + std::to_string(c.line) + ": ";
    EXPECT_EQ(what.rfind(prefix, 0), 0u) << what;
    EXPECT_NE(what.find(c.message), std::string::npos) << what;
    EXPECT_EQ(what.find("TOPSECRET"), std::string::npos) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsErrorTest,
    ::testing::Values(
        BadCase{"Malformed", "[feeds]\ntimeout_s = 30\nhost = \n", 3, ""},
        BadCase{"DuplicateKey", "[ads]\nfill_rate = 1.0\nfill_rate = 0.5\n", 3, ""},
        BadCase{"TextForNumber", "[ads]\n\nfill_rate = \"high\"\n", 3, "ads.fill_rate must be a number"},
        BadCase{"NumberForSecret", "[ads]\nsdk_key = 5\n", 2, "ads.sdk_key must be a string"},
        BadCase{"BoolForEnum", "[network]\nreachability = true\n", 2, "network.reachability must be a string"},
        BadCase{"FillRateAboveOne", "[ads]\nfill_rate = 1.5\n", 2, "ads.fill_rate must be between 0 and 1"},
        BadCase{"FillRateNegative", "[ads]\nfill_rate = -0.1\n", 2, "ads.fill_rate must be between 0 and 1"},
        BadCase{"FillRateNan", "[ads]\nfill_rate = nan\n", 2, "ads.fill_rate must be a finite number"},
        BadCase{"NegativeLatency", "[ads]\nload_latency_s = -1\n", 2, "ads.load_latency_s must be at least 0"},
        BadCase{"NegativeVideo", "[ads]\nvideo_seconds = -0.5\n", 2, "ads.video_seconds must be at least 0"},
        BadCase{"ZeroTimeout", "[feeds]\ntimeout_s = 0\n", 2, "feeds.timeout_s must be greater than 0"},
        BadCase{"UnknownReachability", "[network]\nreachability = \"sometimes\"\n", 2,
                "must be one of auto | online | offline, got \"sometimes\""},
        BadCase{"UnknownAnswer", "[consent]\nanswer = \"Accept\"\n", 2, "consent.answer must be one of"},
        BadCase{"UnknownKeyInSection", "[ads]\nfill_rate = 1\nsdk_kye = \"TOPSECRET\"\n", 3, "unknown key ads.sdk_kye"},
        BadCase{"UnknownSection", "\n[audio]\nmute = true\n", 2, "unknown key audio"},
        BadCase{"UnknownTopLevelKey", "host = \"file:///x\"\n", 1, "unknown key host"},
        BadCase{"SectionNotATable", "feeds = 3\n", 1, "[feeds] must be a table"},
        BadCase{"HostWithOtherScheme", "[feeds]\nhost = \"gopher://example.com\"\n", 2,
                "feeds.host must be a file://, http:// or https:// address"},
        BadCase{"HostEmpty", "[feeds]\nhost = \"\"\n", 2, "feeds.host must be a file://"},
        BadCase{"HostWithSpace", "[feeds]\nhost = \"https://a b\"\n", 2, "must not contain spaces"},
        BadCase{"CaFileMissing", "[feeds]\nca_file = \"/nonexistent/ca.pem\"\n", 2, "feeds.ca_file: no such file"},
        BadCase{"MsaaThree", "[video]\nmsaa = 3\n", 2, "video.msaa must be 0, 2 or 4"},
        BadCase{"MsaaEight", "[video]\nmsaa = 8\n", 2, "video.msaa must be 0, 2 or 4"},
        BadCase{"MsaaText", "[video]\nmsaa = \"4\"\n", 2, "video.msaa must be 0, 2 or 4"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// The web build's default feed host is the site's own feeds folder, already an address.
TEST(SettingsDefaults, AFeedsHomeThatIsAnAddressIsKeptAsItIs) {
  struct Case {
    const char* home;
    const char* host;
  } cases[] = {
      {"http://127.0.0.1:8000/feeds", "http://127.0.0.1:8000/feeds"},
      {"HTTPS://games.example/brindlemoor/feeds", "HTTPS://games.example/brindlemoor/feeds"},
      {"/srv/feeds", "file:///srv/feeds"},
      {"/srv/http:/feeds", "file:///srv/http%3A/feeds"},
  };
  for (const Case& c : cases) EXPECT_EQ(Settings::Defaults(c.home).feeds.host, c.host) << c.home;
}

TEST(SettingsRedacted, ShowsWhetherSecretsAreSetButNeverTheirValues) {
  Settings s = Settings::Defaults(kFeeds);
  s.ads.sdk_key = "SDKSECRET";
  s.consent.publisher_code = "p-PUBSECRET";
  s.attribution.api_key = "";
  s.feeds.host = "https://user:PASSSECRET@cdn.example.com/x";
  s.ads.banner_unit = "0123456789abcdef";
  const std::string text = s.Redacted();
  for (const char* secret : {"SDKSECRET", "PUBSECRET", "PASSSECRET"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in\n" << text;
  }
  EXPECT_NE(text.find("ads.sdk_key = (set)"), std::string::npos) << text;
  EXPECT_NE(text.find("attribution.api_key = (empty)"), std::string::npos) << text;
  EXPECT_NE(text.find("https://***@cdn.example.com/x"), std::string::npos) << text;
  EXPECT_NE(text.find("0123456789abcdef"), std::string::npos) << text;
}

}  // namespace
}  // namespace bm::settings
