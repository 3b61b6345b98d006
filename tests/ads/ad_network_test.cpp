// The local test ad network: when its notifications arrive, in which order, and what the fill,
// latency and the player in front of the video decide.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/engine/scene.hpp"
#include "platform/sdk/ad_config.hpp"
#include "platform/sdk/ad_network.hpp"

namespace bm::sdk {
namespace {

// Both ids are 16 lowercase hex digits, the form AdConfig::IsAdUnitForm accepts, and they differ
// so that the log shows which unit a notification was for.
constexpr const char* kUnit = "0123456789abcdef";
constexpr const char* kOther = "fedcba9876543210";

// Drives the shared test network frame by frame and compares the notifications it logs, in order.
// Network calls are answered while frames run, so a check made straight after a call expects an
// unchanged log.
class AdNetworkTest : public ::testing::Test {
 protected:
  // Clears both the process values and the device controls, since the network object is shared by
  // the tests. Record comes after the reset, just as the new-process test has to record again once
  // it has reset the values.
  void SetUp() override {
    engine::ProcessValues::ResetAll();
    net.ResetDevice();
    settings::AdsSettings ads;
    ads.load_latency_s = 1.0;
    ads.video_seconds = 5.0;
    AdConfig::Use(ads);
    Record();
  }
  void TearDown() override {
    scene.Clear();
    engine::ProcessValues::ResetAll();
    net.ResetDevice();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.RunFrame(1.0f / 60.0f);
  }
  // Rounds to whole frames at 60 per second: 1.1 s becomes 66 frames and 0.05 s becomes 3.
  void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }
  // Runs the one frame that delivers the start report, then drops it from the log so tests begin
  // with an empty list.
  void Start() {
    net.InitializeSdk();
    Frames(1);
    events.clear();
  }

  // Adds one logging handler per notification. Handlers capture this, so the fixture must outlive
  // their registration; TearDown resets the process values before it goes.
  void Record() {
    AdCallbacks& cb = net.Callbacks();
    auto info = [this](const char* what) {
      return MakeHandler<AdInfoEvent>([this, what](const std::string& u, const AdInfo&) { Log(what, u); });
    };
    cb.sdkInitialized.Add(MakeHandler<SdkInitializedEvent>([this](const SdkConfiguration&) { Log("started", ""); }));
    cb.rewardedLoaded.Add(info("loaded"));
    cb.rewardedLoadFailed.Add(
        MakeHandler<AdErrorEvent>([this](const std::string& u, const AdError&) { Log("loadFailed", u); }));
    cb.rewardedDisplayed.Add(info("displayed"));
    cb.rewardedClicked.Add(info("clicked"));
    cb.rewardedRevenuePaid.Add(info("revenue"));
    cb.rewardedHidden.Add(info("hidden"));
    cb.rewardedDisplayFailed.Add(MakeHandler<AdDisplayErrorEvent>(
        [this](const std::string& u, const AdError&, const AdInfo&) { Log("displayFailed", u); }));
    cb.rewardedReceivedReward.Add(
        MakeHandler<AdRewardEvent>([this](const std::string& u, const AdReward&, const AdInfo&) { Log("reward", u); }));
    cb.bannerLoaded.Add(info("bannerLoaded"));
    cb.bannerClicked.Add(info("bannerClicked"));
  }
  // An empty unit leaves out the colon, so the start report is logged as plain "started".
  void Log(const char* what, const std::string& unit) {
    events.push_back(unit.empty() ? std::string(what) : std::string(what) + ":" + unit);
  }
  // Waits 66 frames, past the one-second latency set in SetUp. A failed assertion here leaves this
  // helper but not the test that called it.
  void LoadReady(const std::string& unit) {
    net.LoadRewardedAd(unit);
    Seconds(1.1);
    ASSERT_TRUE(net.IsRewardedAdReady(unit));
    events.clear();
  }

  engine::Scene scene;
  LocalAdNetwork& net = LocalAdNetwork::Instance();
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

// Starts the SDK from inside a frame hook, as a consent notification would.
class StartsInUpdate : public engine::Component {
  BM_COMPONENT(StartsInUpdate)
 public:
  int64_t calledAt = -1;
  void Update() override {
    // Keeps the first frame number and asks for the start once, however many frames follow.
    if (calledAt >= 0) return;
    calledAt = scene().time().frameCount;
    LocalAdNetwork::Instance().InitializeSdk();
  }
};

// The second request comes after the start has finished: it is counted, but produces no second
// report in two seconds.
TEST_F(AdNetworkTest, StartFinishedArrivesOnALaterFrameAndOncePerProcess) {
  net.InitializeSdk();
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(net.IsInitialized());
  Frames(1);
  EXPECT_EQ(events, Events{"started"});
  net.InitializeSdk();
  Seconds(2);
  EXPECT_EQ(events, Events{"started"});
  EXPECT_EQ(net.startRequests(), 2);
  EXPECT_TRUE(net.IsInitialized());
}

TEST_F(AdNetworkTest, StartRequestedInsideAFrameIsReportedInTheNextFrame) {
  auto& starter = scene.CreateObject("starter").AddComponent<StartsInUpdate>();
  // Stays -1 if no report arrives, which cannot equal calledAt + 1 once calledAt is known to be 0
  // or more.
  int64_t reportedAt = -1;
  net.Callbacks().sdkInitialized.Add(
      MakeHandler<SdkInitializedEvent>([&](const SdkConfiguration&) { reportedAt = scene.time().frameCount; }));
  Frames(3);
  ASSERT_GE(starter.calledAt, 0);
  EXPECT_EQ(reportedAt, starter.calledAt + 1);
}

// Covers changes to the handler list while it is being run: the late handler is added by another
// handler in the middle of the first report.
TEST_F(AdNetworkTest, AHandlerAddedDuringANotificationWaitsAndTheSameHandlerRunsOnce) {
  int late = 0;
  int same = 0;
  auto lateHandler = MakeHandler<SdkInitializedEvent>([&](const SdkConfiguration&) { ++late; });
  auto sameHandler = MakeHandler<SdkInitializedEvent>([&](const SdkConfiguration&) { ++same; });
  net.Callbacks().sdkInitialized.Add(sameHandler);
  net.Callbacks().sdkInitialized.Add(sameHandler);
  net.Callbacks().sdkInitialized.Add(MakeHandler<SdkInitializedEvent>(
      [&](const SdkConfiguration&) { net.Callbacks().sdkInitialized.Add(lateHandler); }));
  Start();
  EXPECT_EQ(same, 1);
  EXPECT_EQ(late, 0);
  // Only a second report would reach it.
  net.Callbacks().sdkInitialized.Raise(SdkConfiguration{});
  // The adding handler ran again in this second report, yet the count is 1, because the late
  // handler was already registered.
  EXPECT_EQ(late, 1);
}

TEST_F(AdNetworkTest, LoadsAnswerAfterTheLatencyByTheFill) {
  struct Case {
    bool fill;
    double latency;
    Events expected;
  };
  const Case cases[] = {
      {true, 1.0, {"loaded:0123456789abcdef"}},
      {false, 1.0, {"loadFailed:0123456789abcdef"}},
      {true, 0.0, {"loaded:0123456789abcdef"}},
      {false, 3.0, {"loadFailed:0123456789abcdef"}},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fill " << c.fill << " latency " << c.latency);
    net.SetFill(c.fill);
    net.SetLatency(c.latency);
    net.LoadRewardedAd(kUnit);
    // Checks just short of the latency, then just past it. For 3 s that is 177 frames with the
    // load still pending, then 6 more, making 183 against the 180 needed. With no latency the
    // early check is skipped.
    if (c.latency > 0.1) {
      Seconds(c.latency - 0.05);
      EXPECT_TRUE(events.empty());
      EXPECT_TRUE(net.isLoading(kUnit));
    }
    Seconds(0.1);
    EXPECT_EQ(events, c.expected);
    EXPECT_EQ(net.IsRewardedAdReady(kUnit), c.fill);
    // Use up a loaded ad so the next case loads anew.
    if (c.fill) {
      // Showing takes the ready ad and closing frees the screen; the frame then delivers the
      // resulting notifications so they can be cleared before the next case.
      net.ShowRewardedAd(kUnit, "", "");
      net.CloseEarly();
      Frames(1);
    }
    events.clear();
  }
}

// The second request meets a pending load and the third a ready ad. Both raise the counters, but
// the log holds a single "loaded".
TEST_F(AdNetworkTest, ALoadWhileOneIsPendingOrReadyIsCountedButNotRepeated) {
  Start();
  net.LoadRewardedAd(kUnit);
  net.LoadRewardedAd(kUnit);
  Seconds(1.1);
  net.LoadRewardedAd(kUnit);
  Seconds(1.1);
  EXPECT_EQ(events, Events{"loaded:0123456789abcdef"});
  EXPECT_EQ(net.loadRequests(kUnit), 3);
  EXPECT_EQ(net.loadRequests(), 3);
}

TEST_F(AdNetworkTest, AFillRateFillsExactlyItsShareOfLoads) {
  settings::AdsSettings ads = AdConfig::Get();
  ads.fill_rate = 0.25;
  ads.load_latency_s = 0.0;
  AdConfig::Use(ads);
  Start();
  int filled = 0;
  // Twelve loads at a rate of 0.25 must give exactly 3 fills. Filled ads are used up at once,
  // since a ready ad would keep the next request from loading.
  for (int i = 0; i < 12; ++i) {
    net.LoadRewardedAd(kUnit);
    Frames(1);
    if (net.IsRewardedAdReady(kUnit)) {
      ++filled;
      net.ShowRewardedAd(kUnit, "", "");
      net.CloseEarly();
      Frames(1);
    }
  }
  EXPECT_EQ(filled, 3);
}

// No Start call here: the failure arrives on the next frame instead of after the one-second
// latency.
TEST_F(AdNetworkTest, LoadBeforeTheStartFails) {
  net.LoadRewardedAd(kUnit);
  Frames(1);
  EXPECT_EQ(events, Events{"loadFailed:0123456789abcdef"});
  EXPECT_FALSE(net.IsRewardedAdReady(kUnit));
}

TEST_F(AdNetworkTest, ThePlayerDecidesTheOutcomeOfAShowing) {
  struct Case {
    const char* name;
    // Pointer to the member function that plays the viewer's part, so one loop can run all three
    // outcomes through std::invoke.
    bool (LocalAdNetwork::*act)();
    Events expected;
  };
  const Case cases[] = {
      {"watched to the end", &LocalAdNetwork::WatchToEnd, {"reward:0123456789abcdef", "hidden:0123456789abcdef"}},
      {"closed early", &LocalAdNetwork::CloseEarly, {"hidden:0123456789abcdef"}},
      {"failed to display", &LocalAdNetwork::FailDisplay, {"displayFailed:0123456789abcdef"}},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadReady(kUnit);
    net.ShowRewardedAd(kUnit, "", "");
    EXPECT_EQ(net.showing(), std::optional<std::string>(kUnit));
    // The ad stops being ready as soon as it is shown, before any frame has run.
    EXPECT_FALSE(net.IsRewardedAdReady(kUnit));
    Frames(1);
    EXPECT_EQ(events, (Events{"displayed:0123456789abcdef", "revenue:0123456789abcdef"}));
    events.clear();
    EXPECT_TRUE(std::invoke(c.act, net));
    EXPECT_FALSE(net.showing());
    // The action ends the showing immediately, but its notifications wait for the next frame.
    EXPECT_TRUE(events.empty());
    Frames(1);
    EXPECT_EQ(events, c.expected);
    // With no video showing any more, a repeated action is refused and returns false.
    EXPECT_FALSE(std::invoke(c.act, net));
    // Nothing more follows, not even the video's own end.
    Seconds(6);
    EXPECT_EQ(events, c.expected);
    events.clear();
  }
}

TEST_F(AdNetworkTest, AVideoLeftToRunIsWatchedAtItsEnd) {
  Start();
  LoadReady(kUnit);
  net.ShowRewardedAd(kUnit, "", "");
  // The video lasts 5 s, or 300 frames: 294 frames leave it running, and 12 more take it past the
  // end.
  Seconds(4.9);
  EXPECT_TRUE(net.showing());
  Seconds(0.2);
  EXPECT_FALSE(net.showing());
  EXPECT_EQ(events, (Events{"displayed:0123456789abcdef", "revenue:0123456789abcdef", "reward:0123456789abcdef",
                            "hidden:0123456789abcdef"}));
}

TEST_F(AdNetworkTest, ATapOnTheVideoIsAClickAndTheVideoPlaysOn) {
  Start();
  // A tap with no video on screen is refused.
  EXPECT_FALSE(net.ClickAd());
  LoadReady(kUnit);
  net.ShowRewardedAd(kUnit, "", "");
  Frames(1);
  events.clear();
  EXPECT_TRUE(net.ClickAd());
  EXPECT_TRUE(events.empty());
  Frames(1);
  EXPECT_EQ(events, Events{"clicked:0123456789abcdef"});
  EXPECT_EQ(net.showing(), std::optional<std::string>(kUnit));
  // Together with the frame already run, this outlasts the 5 s video, so the reward and hidden
  // entries follow the click.
  Seconds(5);
  EXPECT_EQ(events, (Events{"clicked:0123456789abcdef", "reward:0123456789abcdef", "hidden:0123456789abcdef"}));
}

TEST_F(AdNetworkTest, ATapOnTheBannerOnScreenIsABannerClick) {
  Start();
  EXPECT_FALSE(net.ClickBanner(kUnit));  // never created
  net.CreateBanner(kUnit, BannerPosition::BottomCenter);
  EXPECT_FALSE(net.ClickBanner(kUnit));  // created, not shown
  net.ShowBanner(kUnit);
  // Leaves only what the click itself causes for the comparison below.
  events.clear();
  EXPECT_TRUE(net.ClickBanner(kUnit));
  Frames(1);
  EXPECT_EQ(events, Events{"bannerClicked:0123456789abcdef"});
}

TEST_F(AdNetworkTest, ShowingWithoutALoadedAdOrOverAnotherFailsToDisplay) {
  Start();
  net.ShowRewardedAd(kUnit, "", "");
  Frames(1);
  EXPECT_EQ(events, Events{"displayFailed:0123456789abcdef"});
  EXPECT_FALSE(net.showing());
  LoadReady(kUnit);
  LoadReady(kOther);
  net.ShowRewardedAd(kUnit, "", "");
  // The first video is still showing, so this one is refused. The refusal does not use up the
  // other unit's ad, which stays ready.
  net.ShowRewardedAd(kOther, "", "");
  Frames(1);
  EXPECT_EQ(events,
            (Events{"displayed:0123456789abcdef", "revenue:0123456789abcdef", "displayFailed:fedcba9876543210"}));
  EXPECT_TRUE(net.IsRewardedAdReady(kOther));
}

TEST_F(AdNetworkTest, ANewProcessDropsPendingNotificationsAndKeepsTheDeviceControls) {
  Start();
  net.SetFill(false);
  net.SetLatency(0.5);
  net.LoadRewardedAd(kUnit);
  // Resets while the load is still pending. The full second run below is twice its 0.5 s latency,
  // so a surviving load would have shown up in the log.
  engine::ProcessValues::ResetAll();
  Record();
  Seconds(1);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(net.IsInitialized());
  EXPECT_EQ(net.startRequests(), 0);
  EXPECT_EQ(net.loadRequests(), 0);
  // SetFill(false) reads back as a fill rate of 0; it and the latency survive the reset, while the
  // request counters return to 0.
  EXPECT_EQ(net.fillRate(), 0.0);
  EXPECT_EQ(net.latency(), 0.5);
}

TEST_F(AdNetworkTest, BannerKeepsPositionColourAndExtraParameter) {
  Start();
  net.SetBannerBackgroundColor(kUnit, Color{1, 0, 0, 1});  // never created: ignored
  // Setting the colour must not create a banner as a side effect.
  EXPECT_EQ(net.banner(kUnit), nullptr);
  net.CreateBanner(kUnit, BannerPosition::BottomCenter);
  net.SetBannerBackgroundColor(kUnit, Color{0, 0, 0, 1});
  net.SetBannerExtraParameter(kUnit, "adaptive_banner", "true");
  // Creating and styling a banner leaves it off screen until ShowBanner is called.
  EXPECT_FALSE(net.bannerShown());
  net.ShowBanner(kUnit);
  Seconds(1.1);
  const LocalAdNetwork::Banner* b = net.banner(kUnit);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->position, BannerPosition::BottomCenter);
  EXPECT_EQ(b->background, (Color{0, 0, 0, 1}));
  EXPECT_EQ(b->extraParameters.at("adaptive_banner"), "true");
  EXPECT_TRUE(net.bannerShown());
  EXPECT_EQ(events, Events{"bannerLoaded:0123456789abcdef"});
}

TEST(AdConfig, FormsOfKeyAndUnits) {
  EXPECT_TRUE(AdConfig::IsAdUnitForm("0123456789abcdef"));
  EXPECT_FALSE(AdConfig::IsAdUnitForm("0123456789ABCDEF"));
  EXPECT_FALSE(AdConfig::IsAdUnitForm("0123456789abcde"));
  // This key has 86 characters. The next two checks separate the rules: 85 characters are too few,
  // and "=" brings the length to 86 but is not an accepted character.
  EXPECT_TRUE(AdConfig::IsSdkKeyForm(std::string(84, 'a') + "-_"));
  EXPECT_FALSE(AdConfig::IsSdkKeyForm(std::string(85, 'a')));
  EXPECT_FALSE(AdConfig::IsSdkKeyForm(std::string(85, 'a') + "="));
  // Unset units fall back to distinct test units.
  AdConfig::Use(settings::AdsSettings{});
  // The fallback units must differ, because notifications tell ads apart by their unit.
  EXPECT_NE(AdConfig::ReviveUnit(), AdConfig::TripleUnit());
  EXPECT_NE(AdConfig::BannerUnit(), AdConfig::ReviveUnit());
  EXPECT_TRUE(AdConfig::IsAdUnitForm(AdConfig::ReviveUnit()));
}

}  // namespace
}  // namespace bm::sdk
