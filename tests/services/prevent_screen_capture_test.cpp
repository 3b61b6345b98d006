/*
 * Checks when the guard makes the app's window secure and when it allows capture. A test saves a
 * level, publishes a feed as a file or through a server, creates the guard and calls CaptureGet,
 * then compares the guard's flag, the threshold and the window itself. The window is capturable
 * while the level lies below a positive threshold and a menu text is set. The threshold is a
 * process value, so it outlives a guard but not a process. Window changes land on the UI thread,
 * so Secure waits for that thread before reading.
 */
#include "services/prevent_screen_capture.hpp"

#include <future>

#include "net/local_server.hpp"
#include "platform/ui/widgets.hpp"
#include "services_fixture.hpp"

namespace bm {
namespace {

using namespace std::chrono_literals;

std::string Threshold(int value) {
  return R"({"CaptureDisabler":[{"name":"unsecure","Value":)" + std::to_string(value) + "}]}";
}

// A list of `entries` thresholds, the first of them `first`.
std::string Thresholds(int first, int entries) {
  // Entries after the first hold 1, so a guard that read a later entry would end up with a visibly
  // different threshold.
  std::string body = R"({"CaptureDisabler":[)";
  for (int i = 0; i < entries; ++i)
    body += std::string(i ? "," : "") + R"({"Value":)" + std::to_string(i ? 1 : first) + "}";
  return body + "]}";
}

// The base constructor has already applied the default settings; this one then points the feed
// host at a temporary folder, so most tests need no server.
class CaptureGuardTest : public test::ServicesTest {
 protected:
  CaptureGuardTest() {
    // An ofstream does not create missing folders, so without this PublishFeed would write nothing
    // and report no error.
    std::filesystem::create_directories(feeds_.path() + "/Brindlemoor");
    settings_.feeds.host = settings::FileUrl(feeds_.path());
    ApplySettings();
  }

  void PublishFeed(const std::string& body) {
    // The temporary stream closes at the end of the statement, so the feed is on disk before a
    // fetch can start.
    std::ofstream(feeds_.path() + "/Brindlemoor/BrindlemoorUnsecureEvent.json", std::ios::trunc) << body;
  }

  void SaveLevel(int32_t distanceLevel) {
    // Changes the level in the existing record and leaves its other members as they are.
    SaveData d = SaveSystem::LoadOrRecover();
    d.distanceLevel = distanceLevel;
    ASSERT_TRUE(SaveSystem::Save(d));
  }

  // The guard as the scene builds it: with a menu text set, unless told otherwise.
  PreventScreenCapture& MakeGuard(bool withText = true) {
    guard_ = &Add<PreventScreenCapture>("PreventScreenCapture");
    if (withText) {
      auto& text = scene_.CreateObject("MenuTitle");
      text.AddComponent<ui::Text>();
      guard_->targetTextForPrevention = &text;
    }
    return *guard_;
  }

  // CaptureGet, then frames until the feed has been handled or has failed.
  void Fetch() {
    // Only lines logged from here on count, so a test can fetch several times without clearing the
    // log between.
    const size_t before = Log().size();
    guard_->CaptureGet();
    ASSERT_TRUE(FramesUntil([&] {
      const auto& lines = Log();
      for (size_t i = before; i < lines.size(); ++i) {
        // rfind with position 0 matches only at the start of a line, so the words inside another
        // message do not end the wait.
        if (lines[i].rfind("Success: ", 0) == 0 || lines[i].rfind("Failed: ", 0) == 0) return true;
      }
      return false;
    }));
    Frames(1);
  }

  static android::Window& Window() {
    // Flag changes are queued for the UI thread; reading before it is idle could show the state
    // from before the guard's last call.
    android::Activity::Current().WaitIdle();
    return android::Activity::Current().GetWindow();
  }
  static bool Secure() { return Window().IsSecure(); }

  test::TempFolder feeds_;
  PreventScreenCapture* guard_ = nullptr;
};

TEST_F(CaptureGuardTest, SecureFromCreationBeforeAnyFeed) {
  // Cleared first, so that a secure window afterwards can only be the guard's doing.
  Window().ClearFlags(android::LayoutParams::FLAG_SECURE);
  MakeGuard();
  EXPECT_EQ(PreventScreenCapture::instance, guard_);
  EXPECT_TRUE(guard_->flagSecureSet);
  EXPECT_TRUE(Secure());
  EXPECT_EQ(PreventScreenCapture::unsecureValue.get(), 0);
}

TEST_F(CaptureGuardTest, TheFeedsThresholdDecidesAgainstTheSavedLevel) {
  struct Case {
    int32_t level;
    int threshold;
    bool secure;
  };
  // Capture is allowed when the threshold is positive and the level is below it: 79 against 80 is
  // capturable, 80 against 80 is not. Thresholds of 0 and -5 leave the window secure at level 75.
  const Case cases[] = {{75, 80, false}, {79, 80, false}, {80, 80, true}, {85, 80, true},
                        {75, 0, true},   {75, -5, true},  {1, 1, true},   {0, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", threshold " + std::to_string(c.threshold));
    // Resets the threshold, which would otherwise carry over from the case before.
    NewProcess();
    SaveLevel(c.level);
    PublishFeed(Threshold(c.threshold));
    MakeGuard();
    Fetch();
    EXPECT_EQ(PreventScreenCapture::unsecureValue.get(), c.threshold);
    EXPECT_EQ(guard_->flagSecureSet, c.secure);
    EXPECT_EQ(Secure(), c.secure);
  }
}

TEST_F(CaptureGuardTest, ADistancePurchaseReachingTheThresholdMakesTheWindowSecureAgain) {
  SaveLevel(75);
  PublishFeed(Threshold(80));
  MakeGuard();
  Fetch();
  ASSERT_FALSE(Secure());
  // The new level comes in as the argument; the saved record still says 75.
  guard_->MenuDisplayChangedCheckHoaxedEvent(80);
  EXPECT_TRUE(guard_->flagSecureSet);
  EXPECT_TRUE(Secure());
  guard_->MenuDisplayChangedCheckHoaxedEvent(85);
  EXPECT_TRUE(Secure());
}

TEST_F(CaptureGuardTest, AFeedAtOrAboveTheThresholdMakesNoWindowCall) {
  SaveLevel(90);
  PublishFeed(Threshold(80));
  MakeGuard();
  // Marks the window so that any add-flags call after creation would show.
  Window().ClearFlags(android::LayoutParams::FLAG_SECURE);
  Fetch();
  guard_->MenuDisplayChangedCheckHoaxedEvent(95);
  // The flag was cleared behind the guard's back, so a window that is still not secure proves that
  // no add-flags call followed. The guard's own flag stays true.
  EXPECT_FALSE(Secure());
  EXPECT_TRUE(guard_->flagSecureSet);
}

TEST_F(CaptureGuardTest, RegainingFocusReappliesTheLastDecision) {
  SaveLevel(50);
  PublishFeed(Threshold(80));
  MakeGuard();
  Fetch();
  ASSERT_FALSE(Secure());
  scene_.SetFocus(false);
  // Sets the window against the guard's decision, so the effect of regaining focus becomes
  // visible. The second half does the same the other way round.
  Window().AddFlags(android::LayoutParams::FLAG_SECURE);  // losing focus does nothing
  EXPECT_TRUE(Secure());
  scene_.SetFocus(true);
  EXPECT_FALSE(Secure());

  guard_->MenuDisplayChangedCheckHoaxedEvent(80);
  Window().ClearFlags(android::LayoutParams::FLAG_SECURE);
  scene_.SetFocus(false);
  scene_.SetFocus(true);
  EXPECT_TRUE(Secure());
}

TEST_F(CaptureGuardTest, FeedsThatFailKeepTheThresholdAndTheWindow) {
  // A first good feed: threshold 80, level 50, capturable.
  SaveLevel(50);
  PublishFeed(Threshold(80));
  MakeGuard();
  Fetch();
  ASSERT_FALSE(Secure());

  struct Case {
    const char* what;
    int status;
    std::string body;
  };
  // Bodies that carry a threshold use 10, which at level 50 would make the window secure, so one
  // accepted by mistake shows in both value and window. 4294967306 is 2^32 + 10 and would become
  // just that 10 if it were cut to 32 bits.
  const Case cases[] = {
      {"error status with a valid document", 404, Threshold(10)},
      {"empty body", 200, ""},
      {"malformed JSON", 200, R"({"CaptureDisabler":[{"Value":10)"},
      {"no CaptureDisabler", 200, R"({"Other":[]})"},
      {"empty CaptureDisabler", 200, R"({"CaptureDisabler":[]})"},
      {"wrong type", 200, R"({"CaptureDisabler":[{"Value":"10"}]})"},
      {"server error", 503, Threshold(10)},
      {"truncated document", 200, Threshold(10).substr(0, 30)},
      {"threshold beyond 32 bits", 200, R"({"CaptureDisabler":[{"Value":4294967306}]})"},
      {"CaptureDisabler of the wrong type", 200, R"({"CaptureDisabler":{"Value":10}})"},
      {"nested far too deep", 200, std::string(100000, '[') + std::string(100000, ']')},
      {"body one byte over the cap", 200, Threshold(10) + std::string(1024 * 1024 + 1 - Threshold(10).size(), ' ')},
      {"a list of 1,001 entries", 200, Thresholds(10, 1001)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    net::test::LocalServer server;
    server.Routes().Get("/Brindlemoor/BrindlemoorUnsecureEvent.json",
                        [&c](const httplib::Request&, httplib::Response& res) {
                          res.status = c.status;
                          res.set_content(c.body, "application/json");
                        });
    server.Start();
    // One guard goes through all cases, so its address is changed directly and not through the
    // host setting.
    guard_->unsecureEventUrl = server.Url("/Brindlemoor/BrindlemoorUnsecureEvent.json");
    ClearLog();
    Fetch();
    EXPECT_TRUE(Logged("background task of PreventScreenCapture failed"));
    EXPECT_EQ(PreventScreenCapture::unsecureValue.get(), 80);
    EXPECT_FALSE(guard_->flagSecureSet);
    EXPECT_FALSE(Secure());
  }
}

TEST_F(CaptureGuardTest, AListOfAThousandEntriesIsUsedAndOneMoreIsRefused) {
  SaveLevel(50);
  PublishFeed(Threshold(80));
  MakeGuard();
  Fetch();
  ASSERT_FALSE(Secure());

  // If this list were used, the threshold would become 90. The window would look the same at level
  // 50, so it is the value check that tells.
  PublishFeed(Thresholds(90, 1001));
  ClearLog();
  Fetch();
  EXPECT_TRUE(Logged("Failed: the capture-guard feed holds a list of 1001 entries, more than 1000; nothing is used"));
  EXPECT_EQ(PreventScreenCapture::unsecureValue.get(), 80);
  EXPECT_FALSE(Secure());

  PublishFeed(Thresholds(10, 1000));
  Fetch();
  EXPECT_EQ(PreventScreenCapture::unsecureValue.get(), 10);
  EXPECT_TRUE(Secure());
}

TEST_F(CaptureGuardTest, OnlyTheFirstEntryCountsAndAMissingValueSwitchesTheRuleOff) {
  SaveLevel(50);
  // The second entry's 10 would make the window secure at level 50, so the result shows which
  // entry was read.
  PublishFeed(R"({"CaptureDisabler":[{"name":"a","Value":80},{"name":"b","Value":10}]})");
  MakeGuard();
  Fetch();
  EXPECT_EQ(PreventScreenCapture::unsecureValue.get(), 80);
  EXPECT_FALSE(Secure());

  PublishFeed(R"({"CaptureDisabler":[{"name":"no value"}]})");
  Fetch();
  EXPECT_EQ(PreventScreenCapture::unsecureValue.get(), 0);
  // Off: the decision is frozen where it was, whatever the level does now.
  guard_->MenuDisplayChangedCheckHoaxedEvent(500);
  EXPECT_FALSE(Secure());
  EXPECT_FALSE(guard_->flagSecureSet);
}

TEST_F(CaptureGuardTest, WithoutTheMenuTextTheThresholdIsKeptButTheWindowStaysSecure) {
  SaveLevel(50);
  PublishFeed(Threshold(80));
  // Level 50 is below 80, so with a menu text this window would become capturable.
  MakeGuard(false);
  Fetch();
  EXPECT_EQ(PreventScreenCapture::unsecureValue.get(), 80);
  EXPECT_TRUE(Secure());
  guard_->MenuDisplayChangedCheckHoaxedEvent(10);
  EXPECT_TRUE(Secure());
}

TEST_F(CaptureGuardTest, AReloadIsSecureAtCreationAndKeepsTheThreshold) {
  SaveLevel(50);
  PublishFeed(Threshold(80));
  MakeGuard();
  Fetch();
  ASSERT_FALSE(Secure());
  scene_.Clear();  // the scene reload destroys the guard
  EXPECT_EQ(PreventScreenCapture::instance, nullptr);
  MakeGuard();
  EXPECT_EQ(PreventScreenCapture::instance, guard_);
  // The threshold of 80 is still known, yet a new guard starts secure; capture is allowed again
  // only when the level is next reported.
  EXPECT_TRUE(Secure());
  EXPECT_EQ(PreventScreenCapture::unsecureValue.get(), 80);
  guard_->MenuDisplayChangedCheckHoaxedEvent(50);
  EXPECT_FALSE(Secure());
  // A new process forgets the threshold.
  NewProcess();
  EXPECT_EQ(PreventScreenCapture::unsecureValue.get(), 0);
}

TEST_F(CaptureGuardTest, ANewerGuardReplacesTheOlderAsTheInstance) {
  PreventScreenCapture& first = MakeGuard();
  PreventScreenCapture& second = MakeGuard();
  EXPECT_EQ(PreventScreenCapture::instance, &second);
  scene_.Destroy(first.gameObject());
  Frames(1);
  // Destroying the older guard must not clear the pointer that now belongs to the newer one.
  EXPECT_EQ(PreventScreenCapture::instance, &second);
}

TEST_F(CaptureGuardTest, WindowChangesReturnAtOnceAndLandInCallOrder) {
  SaveLevel(50);
  PublishFeed(Threshold(80));
  MakeGuard();
  Fetch();
  ASSERT_FALSE(Secure());  // the feed's own decision has landed before the UI thread is held
  // Hold the UI thread: the guard's calls must not wait for it.
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  // The wait has a limit of 10 seconds, so a test that stops early does not block the UI thread
  // for good.
  android::Activity::Current().RunOnUiThread([gate] { gate.wait_for(10s); });
  // The levels alternate around the threshold of 80, so each call reverses the decision before it,
  // and a lost or reordered last call would leave the wrong state.
  const int levels[] = {90, 10, 85, 20, 99, 30, 100};
  for (int level : levels) guard_->MenuDisplayChangedCheckHoaxedEvent(level);
  // Reads the window directly: Secure would wait for the UI thread, which is still being held.
  EXPECT_FALSE(android::Activity::Current().GetWindow().IsSecure());  // nothing has landed yet
  release.set_value();
  EXPECT_TRUE(Secure());  // the last call (100 >= 80) wins
  guard_->MenuDisplayChangedCheckHoaxedEvent(79);
  EXPECT_FALSE(Secure());
}

}  // namespace
}  // namespace bm
