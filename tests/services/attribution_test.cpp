/*
 * Drives the attribution starter and tracker through a simulated scene and checks what they leave
 * behind: the connect count, the log, the in-memory list of sent events and the events file. The
 * fixture puts the key in the settings before a test body adds a starter or sends an event. Frames
 * and pause changes then trigger the connection, while custom events and paid ad impressions add
 * JSON lines to one shared file. NewProcess stands for an app restart: in-memory state starts
 * afresh and files on disk stay.
 */
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/sdk/ad_mediation.hpp"
#include "platform/sdk/attribution_tracker.hpp"
#include "services/analytics_events.hpp"
#include "services/attribution_starter.hpp"
#include "services_fixture.hpp"

namespace bm {
namespace {

using sdk::AttributionTracker;

constexpr const char* kKey = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";

class AttributionTest : public test::ServicesTest {
 protected:
  AttributionTest() {
    settings_.attribution.api_key = kKey;
    ApplySettings();
  }

  // Parsing throws on a line that is not complete JSON, so a record broken across two lines fails
  // the calling test.
  std::vector<nlohmann::json> Lines() {
    std::vector<nlohmann::json> out;
    std::istringstream in(test::ReadFile(AttributionTracker::EventsFilePath()));
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  // Returns only the permission bits, or -1 when stat fails; no real mode equals -1, so a missing
  // file cannot pass a comparison.
  static int Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  }
};

TEST_F(AttributionTest, ConnectsOncePerProcessAcrossPausesAndReloads) {
  Add<AttributionStarter>("AttributionStarter");
  EXPECT_EQ(AttributionTracker::ConnectsThisProcess(), 0);  // not before the first frame
  Frames(1);
  EXPECT_EQ(AttributionTracker::ConnectsThisProcess(), 1);
  EXPECT_FALSE(AttributionStarter::connectAttributionOnce);
  EXPECT_EQ(CountLogged("Subscribed"), 1);
  EXPECT_LT(LogIndex("Subscribed"), LogIndex("attribution: connected"));
  for (int i = 0; i < 3; ++i) {
    scene_.SetPaused(true);
    scene_.SetPaused(false);
  }
  // The next starter is a new instance, so the count can stay at 1 only if the guard outlives the
  // component.
  scene_.Clear();  // a scene reload
  Add<AttributionStarter>("AttributionStarter");
  Frames(2);
  scene_.SetPaused(true);
  scene_.SetPaused(false);
  EXPECT_EQ(AttributionTracker::ConnectsThisProcess(), 1);
  EXPECT_EQ(CountLogged("Subscribed"), 1);
  EXPECT_TRUE(AttributionTracker::ForKey(kKey).connected());

  // The count starts again from zero here, so the 1 below is a new connection; added to the old
  // count it would read 2.
  NewProcess();
  Add<AttributionStarter>("AttributionStarter");
  Frames(1);
  EXPECT_EQ(AttributionTracker::ConnectsThisProcess(), 1);
}

TEST_F(AttributionTest, AResumeBeforeTheFirstFrameConnectsAndTheFirstFrameDoesNot) {
  Add<AttributionStarter>("AttributionStarter");
  scene_.SetPaused(true);
  EXPECT_EQ(AttributionTracker::ConnectsThisProcess(), 0);  // being paused does nothing
  scene_.SetPaused(false);
  EXPECT_EQ(AttributionTracker::ConnectsThisProcess(), 1);
  Frames(2);
  EXPECT_EQ(AttributionTracker::ConnectsThisProcess(), 1);
}

TEST_F(AttributionTest, EveryCustomEventIsOneJsonLineInAPrivateFile) {
  SendAnalyticsEvent("BR_Player_Reached_100_DistanceLevel", "0");
  SendAnalyticsEvent("BR_Player_Unlocked_NewCarSkin_Using_Offertoro", "2");
  const auto lines = Lines();
  // An assert, because indexing lines below would be out of range with fewer records.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["type"], "event");
  EXPECT_EQ(lines[0]["name"], "BR_Player_Reached_100_DistanceLevel");
  EXPECT_EQ(lines[0]["value"], "0");
  EXPECT_EQ(lines[1]["name"], "BR_Player_Unlocked_NewCarSkin_Using_Offertoro");
  EXPECT_EQ(lines[1]["value"], "2");
  EXPECT_EQ(Mode(AttributionTracker::EventsFilePath()), 0600);
  EXPECT_EQ(Mode(DataPath("analytics")), 0700);
  const std::vector<AttributionTracker::SentEvent> expected = {{"BR_Player_Reached_100_DistanceLevel", "0"},
                                                               {"BR_Player_Unlocked_NewCarSkin_Using_Offertoro", "2"}};
  EXPECT_EQ(AttributionTracker::SentThisProcess(), expected);
  // The key is a secret: neither the file nor the log holds it.
  EXPECT_EQ(test::ReadFile(AttributionTracker::EventsFilePath()).find(kKey), std::string::npos);
  EXPECT_FALSE(Logged(kKey));

  // A new process remembers nothing in memory; the file keeps growing.
  NewProcess();
  EXPECT_TRUE(AttributionTracker::SentThisProcess().empty());
  SendAnalyticsEvent("BR_Player_Reached_2_MyCars", "1");
  EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(AttributionTest, AFileOthersCouldReadIsNarrowedAndOddTextsStayOneLine) {
  std::filesystem::create_directories(DataPath("analytics"));
  // An existing file keeps its mode when opened for appending, so the 0600 expected below has to
  // be set explicitly.
  std::ofstream(AttributionTracker::EventsFilePath()) << R"({"type":"event","name":"old","value":"1"})"
                                                      << "\n";
  ::chmod(AttributionTracker::EventsFilePath().c_str(), 0644);
  // The newline must be written escaped, or Lines would split the record. The byte 0xff never
  // occurs in valid UTF-8, and the JSON library's default dump throws on it, so the sender has to
  // handle such text.
  SendAnalyticsEvent("name\nwith \"quotes\"", std::string("bad \xff utf-8"));
  EXPECT_EQ(Mode(AttributionTracker::EventsFilePath()), 0600);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "old");
  EXPECT_EQ(lines[1]["name"], "name\nwith \"quotes\"");
}

TEST_F(AttributionTest, AnUnwritableFolderIsLoggedAndTheGameGoesOn) {
  // A regular file occupying the folder's name makes the write fail even for root, which
  // permission bits would not.
  std::ofstream(DataPath("analytics")) << "not a folder";
  EXPECT_NO_THROW(SendAnalyticsEvent("BR_Player_Reached_100_DistanceLevel", "0"));
  EXPECT_TRUE(Logged("attribution: cannot"));
  // The event still counts as sent in memory although nothing reached the disk.
  EXPECT_EQ(AttributionTracker::SentThisProcess().size(), 1u);
}

TEST_F(AttributionTest, PaidImpressionsAreRecordedOnceEachAfterTheSubscription) {
  sdk::AdCallbacks& ads = sdk::Mediation().Callbacks();
  const sdk::AdInfo info{"00000000000000b2", "LocalTestNetwork", "revive", 0.012};
  ads.rewardedRevenuePaid.Raise("00000000000000b2", info);  // before: not seen
  auto& starter = Add<AttributionStarter>("AttributionStarter");
  Frames(1);
  // Were the handlers added twice, the two raises below would write four lines instead of two.
  starter.AttributionConnect();  // a second subscription of the same instance adds nothing
  ads.rewardedRevenuePaid.Raise("00000000000000b2", info);
  ads.bannerRevenuePaid.Raise("00000000000000b1", sdk::AdInfo{"00000000000000b1", "LocalTestNetwork", "", 0.001});
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["type"], "ad_impression");
  EXPECT_EQ(lines[0]["format"], "rewarded");
  EXPECT_EQ(lines[0]["placement"], "revive");
  EXPECT_DOUBLE_EQ(lines[0]["revenue"].get<double>(), 0.012);
  EXPECT_EQ(lines[1]["format"], "banner");
  EXPECT_TRUE(AttributionTracker::SentThisProcess().empty());  // impressions are not custom events
}

}  // namespace
}  // namespace bm
