// The services inside the game's own scene: a new player's first start, and milestone events
// raised by purchases.
#include <nlohmann/json.hpp>

#include "content/main_scene.hpp"
#include "platform/net/reachability.hpp"
#include "platform/sdk/ad_network.hpp"
#include "platform/sdk/attribution_tracker.hpp"
#include "services/new_json_reader.hpp"
#include "services/prevent_screen_capture.hpp"
#include "services_fixture.hpp"

namespace bm {
namespace {

using sdk::AttributionTracker;

// Every test here runs the real scene builder. The connectivity override outlives a single scene,
// so the destructor clears it to keep it from reaching the next test.
class GameSceneTest : public test::ServicesTest {
 protected:
  GameSceneTest() {
    net::Reachability::Override(true);
    // Only registers the builder; nothing is built until Load, so a test can still change feeds,
    // saves or connectivity first.
    scene_.SetBuilder(content::BuildMainScene);
  }
  ~GameSceneTest() override { net::Reachability::Override(std::nullopt); }

  // Has to run before Start, because the scene fetches its feeds as it comes up. Each temporary
  // stream closes at the end of its statement, so both files are complete before the host points
  // at them.
  void UseFeeds(const std::string& customEvents, const std::string& captureGuard) {
    std::filesystem::create_directories(feeds_.path() + "/Brindlemoor");
    std::ofstream(feeds_.path() + "/Brindlemoor/Brindlemoor.json") << customEvents;
    std::ofstream(feeds_.path() + "/Brindlemoor/BrindlemoorUnsecureEvent.json") << captureGuard;
    settings_.feeds.host = settings::FileUrl(feeds_.path());
    ApplySettings();
  }

  // The ten frames give the feed results time to be handled. Tests that depend on the milestone
  // lists assert right afterwards that they are stored.
  void Start() {
    scene_.Load();
    Frames(10);
  }
  // Drops the state held in memory and keeps the files, so the save and the events file carry over
  // while the per-process list of sent events starts empty.
  void Restart() {
    NewProcess();
    Start();
  }

  // Tries the tag first and falls back to the object's name. A failed ASSERT returns from this
  // helper only, so the calling test carries on after the failure is recorded.
  void Call(const std::string& tagOrName, const std::string& component, const std::string& op) {
    engine::GameObject* o = scene_.FindWithTag(tagOrName);
    if (!o) o = scene_.FindByName(tagOrName, true);
    ASSERT_NE(o, nullptr) << tagOrName;
    engine::Component* c = o->FindComponent(component);
    ASSERT_NE(c, nullptr) << component;
    c->CallOperation(op);
  }
  // One purchase raises the distance level by 5, so two purchases take a player from 50 to 60.
  void BuyDistance(int times) {
    for (int i = 0; i < times; ++i) Call("GM", "UpgradeSystem", "BuyDistanceLevel");
  }
  // A returning player with Gold to spend.
  void SaveRich(int32_t distanceLevel) {
    // Starts from the existing record so that fields other than these two keep their values.
    SaveData d = SaveSystem::LoadOrRecover();
    d.totalPoints = 100'000'000;
    d.distanceLevel = distanceLevel;
    ASSERT_TRUE(SaveSystem::Save(d));
  }

  // Reads the events file, which spans restarts, whereas SentThisProcess covers the current
  // process alone. Entries of another type are skipped, and a line that is not JSON throws and
  // fails the test.
  std::vector<std::string> EventLines() {
    std::vector<std::string> names;
    std::istringstream in(test::ReadFile(AttributionTracker::EventsFilePath()));
    for (std::string line; std::getline(in, line);) {
      const auto j = nlohmann::json::parse(line);
      if (j["type"] == "event") names.push_back(j["name"].get<std::string>() + "=" + j["value"].get<std::string>());
    }
    return names;
  }

  // Waits for the activity to go idle first; a flag change still in progress could otherwise be
  // missed.
  static bool WindowSecure() {
    android::Activity::Current().WaitIdle();
    return android::Activity::Current().GetWindow().IsSecure();
  }

  test::TempFolder feeds_;
};

TEST_F(GameSceneTest, ANewPlayersFirstStart) {
  sdk::ConsentTool::Instance().SetAnswer(settings::ConsentAnswer::Accept);
  scene_.Load();
  EXPECT_TRUE(WindowSecure());  // secure at creation, before any feed
  Frames(10);
  // The bundled feeds: milestone lists and an ID stored, capture allowed below level 80.
  const SaveData d = SaveSystem::LoadOrRecover();
  ASSERT_TRUE(d.eventData && d.carEventData);
  EXPECT_FALSE(d.eventData->empty());
  // 18 digits of ticks, an underscore and 8 random characters make 27.
  EXPECT_EQ(d.UniqueUserID->size(), 27u);
  EXPECT_EQ(PreventScreenCapture::unsecureValue.get(), 80);
  EXPECT_FALSE(WindowSecure());
  // Consent before ads, and the consent string kept.
  EXPECT_LT(LogIndex("CMP Loaded!"), LogIndex("ad network: starting"));
  EXPECT_TRUE(sdk::LocalAdNetwork::Instance().IsInitialized());
  EXPECT_FALSE(storage::Prefs::Instance().GetString("IABTCF_TCString").empty());
  EXPECT_EQ(AttributionTracker::ConnectsThisProcess(), 1);
  // No milestone is sent for what a new player has already reached.
  EXPECT_TRUE(AttributionTracker::SentThisProcess().empty());
}

// Goes online in mid-scene without a reload: the consent flow has to notice the change by itself,
// and the ads follow it.
TEST_F(GameSceneTest, StartingOfflineRunsNoConsentFlowAndNoAds) {
  net::Reachability::Override(false);
  Start();
  Frames(120);
  EXPECT_EQ(sdk::ConsentTool::Instance().starts(), 0);
  EXPECT_EQ(sdk::LocalAdNetwork::Instance().startRequests(), 0);
  // The window is created secure, and offline nothing has lifted that.
  EXPECT_TRUE(WindowSecure());
  net::Reachability::Override(true);
  Frames(120);
  EXPECT_EQ(sdk::ConsentTool::Instance().starts(), 1);
  EXPECT_EQ(sdk::LocalAdNetwork::Instance().startRequests(), 1);
}

// The player starts at 50, which counts as already reached and is never sent. Purchases then lead
// through 55, 60, 65 and 70, with a restart after 60 to show that the sent flags are kept in the
// save.
TEST_F(GameSceneTest, DistanceMilestonesAreSentOnceInListOrderAlsoAfterARestart) {
  UseFeeds(R"({"Events":[{"name":0,"Values":[50,55,60,60,70]},{"name":1,"Values":[2]}]})",
           R"({"CaptureDisabler":[{"name":"unsecure","Value":60}]})");
  SaveRich(50);
  Start();
  ASSERT_TRUE(SaveSystem::LoadOrRecover().eventData);
  // Level 50 is below the feed's capture threshold of 60.
  EXPECT_FALSE(WindowSecure());
  BuyDistance(1);  // 55
  EXPECT_EQ(EventLines(), (std::vector<std::string>{"BR_Player_Reached_55_DistanceLevel=0"}));
  EXPECT_FALSE(WindowSecure());
  BuyDistance(1);  // 60: the threshold listed twice is sent twice, and capture ends
  EXPECT_EQ(EventLines().size(), 3u);
  EXPECT_EQ(CountLogged("Debug - sent event 60"), 2);
  EXPECT_TRUE(WindowSecure());

  Restart();
  EXPECT_TRUE(AttributionTracker::SentThisProcess().empty());
  BuyDistance(1);  // 65: nothing listed
  EXPECT_EQ(EventLines().size(), 3u);
  BuyDistance(1);  // 70
  const std::vector<std::string> all = {"BR_Player_Reached_55_DistanceLevel=0", "BR_Player_Reached_60_DistanceLevel=0",
                                        "BR_Player_Reached_60_DistanceLevel=0", "BR_Player_Reached_70_DistanceLevel=0"};
  EXPECT_EQ(EventLines(), all);
  // The new process sent only 70, while the file still holds the three earlier events as well.
  const std::vector<AttributionTracker::SentEvent> thisProcess = {{"BR_Player_Reached_70_DistanceLevel", "0"}};
  EXPECT_EQ(AttributionTracker::SentThisProcess(), thisProcess);
  // Every listed threshold is used up, so going past 70 adds nothing.
  BuyDistance(3);
  EXPECT_EQ(EventLines(), all);
}

// Each reward sends two events, its running count and the cars milestone, so two rewards give four
// lines. The distance threshold of 100 is out of the way and adds none.
TEST_F(GameSceneTest, OfferwallRewardsSendTheirCountAndTheCarsMilestone) {
  UseFeeds(R"({"Events":[{"name":0,"Values":[100]},{"name":1,"Values":[2,3]}]})",
           R"({"CaptureDisabler":[{"name":"unsecure","Value":80}]})");
  Start();
  ASSERT_TRUE(SaveSystem::LoadOrRecover().carEventData);
  Call("GM", "UpgradeSystem", "OffertoroUnlockNewCarSkin");
  Call("GM", "UpgradeSystem", "OffertoroUnlockNewCarSkin");
  const auto lines = EventLines();
  // Looks for each line anywhere in the file, since the order of the two events within one reward
  // is not part of the check.
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("BR_Player_Unlocked_NewCarSkin_Using_Offertoro=1"));
  EXPECT_TRUE(has("BR_Player_Unlocked_NewCarSkin_Using_Offertoro=2"));
  EXPECT_TRUE(has("BR_Player_Reached_2_MyCars=0"));
  EXPECT_TRUE(has("BR_Player_Reached_3_MyCars=0"));
  EXPECT_EQ(lines.size(), 4u);
}

}  // namespace
}  // namespace bm
