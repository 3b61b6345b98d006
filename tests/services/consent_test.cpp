#include <nlohmann/json.hpp>

#include "ads/ad_sdk_starter.hpp"
#include "game/game_manager.hpp"
#include "platform/sdk/ad_network.hpp"
#include "platform/sdk/consent_string.hpp"
#include "services/cmp_manager.hpp"
#include "services_fixture.hpp"

namespace bm {
namespace {

using sdk::ConsentTool;
using settings::ConsentAnswer;

constexpr const char* kCode = "p-Ab3dE6gH9jK2m";

class ConsentTest : public test::ServicesTest {
 protected:
  ConsentTest() {
    settings_.consent.publisher_code = kCode;
    ApplySettings();
    BuildScene();
  }

  // What a scene load builds for the consent flow: the manager, then the GM object.
  void BuildScene() {
    cmp_ = &Add<CMPManager>("CMPManager");
    auto& gm = scene_.CreateObject("GameManager");
    gm.SetTag("GM");
    gm.AddComponent<GameManager>();
    gm.AddComponent<AdSdkStarter>();
  }
  void Reload() {
    scene_.Clear();
    BuildScene();
  }

  static ConsentTool& Tool() { return ConsentTool::Instance(); }
  static sdk::LocalAdNetwork& Ads() { return sdk::LocalAdNetwork::Instance(); }
  std::string StoredOnDisk() {
    const auto prefs = nlohmann::json::parse(test::ReadFile(DataPath("prefs.json")), nullptr, false);
    return prefs.is_object() && prefs.contains(CMPManager::kTCStringKey)
               ? prefs[CMPManager::kTCStringKey].get<std::string>()
               : "";
  }

  CMPManager* cmp_ = nullptr;
};

TEST_F(ConsentTest, TheSdkStartsWithTheCodeInDebugAndTheAdsFollowLoaded) {
  EXPECT_EQ(CMPManager::instance, cmp_);
  CMPManager::instance->InitializeCMP();
  EXPECT_EQ(Tool().logLevel(), sdk::ConsentLogLevel::Debug);
  EXPECT_EQ(Tool().starts(), 1);
  EXPECT_EQ(Tool().publisherCode(), kCode);
  EXPECT_FALSE(Tool().idfaPrompt());
  EXPECT_EQ(Ads().startRequests(), 0);  // nothing before consent has answered
  Frames(3);
  EXPECT_EQ(CountLogged("CMP Loaded!"), 1);
  EXPECT_EQ(Ads().startRequests(), 1);
  EXPECT_LT(LogIndex("CMP Loaded!"), LogIndex("ad network: starting"));
  // The secret is never written to the log.
  EXPECT_FALSE(Logged(kCode));
}

TEST_F(ConsentTest, AFailingSdkIsLoggedAndTheAdsStartAllTheSame) {
  Tool().SetAnswer(ConsentAnswer::Error);
  cmp_->InitializeCMP();
  Frames(3);
  EXPECT_EQ(CountLogged("CMP Error: the consent configuration could not be loaded"), 1);
  EXPECT_FALSE(Logged("CMP Loaded!"));
  EXPECT_EQ(Ads().startRequests(), 1);
  EXPECT_LT(LogIndex("CMP Error: "), LogIndex("ad network: starting"));
}

TEST_F(ConsentTest, WithoutTheConsentFlowTheAdsNeverStart) {
  Frames(120);
  EXPECT_EQ(Ads().startRequests(), 0);
  EXPECT_EQ(Tool().starts(), 0);
}

TEST_F(ConsentTest, ADecisionStoresItsConsentStringAndFlushesIt) {
  struct Case {
    ConsentAnswer answer;
    bool purposes;
  };
  for (const Case c : {Case{ConsentAnswer::Accept, true}, Case{ConsentAnswer::Reject, false}}) {
    SCOPED_TRACE(std::string(settings::ToString(c.answer)));
    storage::Prefs::Instance().DeleteAll();
    storage::Prefs::Instance().Flush();
    NewProcess();
    ClearLog();
    BuildScene();
    Tool().SetAnswer(c.answer);
    cmp_->InitializeCMP();
    Frames(5);
    const std::string tc = Tool().GetTCString();
    ASSERT_FALSE(tc.empty());
    EXPECT_EQ(storage::Prefs::Instance().GetString("IABTCF_TCString"), tc);
    EXPECT_EQ(StoredOnDisk(), tc);  // flushed at once, not at the next save
    EXPECT_EQ(CountLogged("TCSTRING : " + tc), 1);
    const sdk::TcfCoreString decoded = sdk::TcfCoreString::Decode(tc);
    EXPECT_EQ(decoded.consentLanguage, "EN");
    EXPECT_EQ(decoded.cmpId, ConsentTool::kCmpId);
    EXPECT_EQ(decoded.purposesConsent.any(), c.purposes);
    EXPECT_EQ(!decoded.vendorConsents.empty(), c.purposes);
  }
}

TEST_F(ConsentTest, AskingWaitsForThePlayerAndAKnownDecisionShowsNoScreen) {
  cmp_->InitializeCMP();
  Frames(3);
  EXPECT_EQ(Tool().screen().kind, ConsentTool::ScreenKind::Consent);
  EXPECT_EQ(Tool().screen().acceptLabel, "Accept");
  EXPECT_EQ(Tool().screen().rejectLabel, "Reject");
  EXPECT_TRUE(storage::Prefs::Instance().GetString("IABTCF_TCString").empty());
  Tool().Accept();
  Frames(2);
  EXPECT_EQ(Tool().screen().kind, ConsentTool::ScreenKind::None);
  const std::string tc = storage::Prefs::Instance().GetString("IABTCF_TCString");
  EXPECT_FALSE(tc.empty());

  // The next start of the app: the decision is known, so no screen and no new string.
  NewProcess();
  ClearLog();
  BuildScene();
  cmp_->InitializeCMP();
  Frames(3);
  EXPECT_EQ(Tool().screen().kind, ConsentTool::ScreenKind::None);
  EXPECT_EQ(CountLogged("CMP Loaded!"), 1);
  EXPECT_FALSE(Logged("TCSTRING : "));
  EXPECT_EQ(storage::Prefs::Instance().GetString("IABTCF_TCString"), tc);
}

// The process ends right after the answer, before the notification ran: the stored decision
// reaches the game at the next start, and only then; a decision the game received is not
// told again.
TEST_F(ConsentTest, ADecisionReachesTheGameExactlyOnceEvenIfTheProcessEndsAtOnce) {
  for (const ConsentAnswer answer : {ConsentAnswer::Accept, ConsentAnswer::Reject}) {
    SCOPED_TRACE(std::string(settings::ToString(answer)));
    storage::Prefs::Instance().DeleteAll();
    storage::Prefs::Instance().Flush();
    NewProcess();
    ClearLog();
    BuildScene();
    Tool().SetAnswer(ConsentAnswer::Ask);  // the player answers, not the device
    cmp_->InitializeCMP();
    Frames(3);
    ASSERT_EQ(Tool().screen().kind, ConsentTool::ScreenKind::Consent);
    Tool().SetAnswer(answer);  // stored and flushed; the game is told on a later frame...
    const std::string tc = storage::Prefs::Instance().GetString("IABTCF_TCString").empty()
                               ? Tool().GetTCString()
                               : storage::Prefs::Instance().GetString("IABTCF_TCString");
    ASSERT_FALSE(tc.empty());
    EXPECT_FALSE(Logged("TCSTRING : "));
    NewProcess();  // ...but the process ends first

    int told = 0;
    for (int start = 0; start < 3; ++start) {
      ClearLog();
      BuildScene();
      cmp_->InitializeCMP();
      Frames(3);
      EXPECT_EQ(Tool().screen().kind, ConsentTool::ScreenKind::None) << "the decision is known";
      told += CountLogged("TCSTRING : " + tc);
      NewProcess();
    }
    EXPECT_EQ(told, 1);
  }
}

TEST_F(ConsentTest, AnEmptyConsentStringKeepsThePreviousValue) {
  storage::Prefs::Instance().SetString("IABTCF_TCString", "CPreviousValue");
  cmp_->SaveTCString();
  EXPECT_EQ(storage::Prefs::Instance().GetString("IABTCF_TCString"), "CPreviousValue");
  EXPECT_EQ(CountLogged("TCSTRING : "), 1);
}

TEST_F(ConsentTest, TheHandlersAreAddedOncePerProcessHoweverOftenTheSceneLoads) {
  Tool().SetAnswer(ConsentAnswer::Accept);
  sdk::ConsentCallbacks& on = Tool().Callbacks();
  cmp_->InitializeCMP();
  Frames(5);
  EXPECT_EQ(CountLogged("CMP Loaded!"), 1);

  // Each reload destroys the manager and starts the flow again: still one handler of each.
  for (int load = 2; load <= 4; ++load) {
    Reload();
    EXPECT_EQ(CMPManager::instance, cmp_);
    cmp_->InitializeCMP();
    Frames(5);
    EXPECT_EQ(CountLogged("CMP Loaded!"), load) << "one line per load";
  }
  for (size_t count :
       {on.loaded.size(), on.error.size(), on.consentScreenShown.size(), on.additionalConsentReceived.size(),
        on.ccpaConsentReceived.size(), on.iabVendorConsentReceived.size(), on.nonIabVendorConsentReceived.size()}) {
    EXPECT_EQ(count, 1u);
  }
  EXPECT_EQ(Ads().startRequests(), 1);  // the ad SDK guards its own start

  // The forced screen, answered by the device: the string is stored and logged once.
  ClearLog();
  cmp_->ForceDisplayUI();
  Frames(5);
  const auto& lines = Log();
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("TCSTRING : C"); }), 1);
  EXPECT_EQ(lines.back(), "TCSTRING : " + Tool().GetTCString());

  // A new process subscribes anew.
  NewProcess();
  ClearLog();
  BuildScene();
  cmp_->InitializeCMP();
  Frames(5);
  EXPECT_EQ(CountLogged("CMP Loaded!"), 1);
  EXPECT_EQ(Tool().Callbacks().loaded.size(), 1u);
}

TEST_F(ConsentTest, TheCcpaScreenRecordsTheSaleChoice) {
  cmp_->InitializeCMP();
  Frames(2);
  Tool().Reject();  // the first-start consent screen
  cmp_->ShowCCPA();
  Frames(2);
  ASSERT_EQ(Tool().screen().kind, ConsentTool::ScreenKind::Ccpa);
  Tool().Reject();
  Frames(2);
  EXPECT_EQ(storage::Prefs::Instance().GetString(ConsentTool::kUsPrivacyKey), "1YYN");
  cmp_->ShowCCPA();
  Frames(2);
  Tool().Accept();
  Frames(2);
  EXPECT_EQ(storage::Prefs::Instance().GetString(ConsentTool::kUsPrivacyKey), "1YNN");
}

TEST_F(ConsentTest, ScreensOnRequestFailWhenTheToolFails) {
  cmp_->InitializeCMP();
  Frames(2);
  Tool().SetAnswer(ConsentAnswer::Error);  // a screen on show stays; new requests fail
  cmp_->ForceDisplayUI();
  Frames(2);
  EXPECT_TRUE(Logged("CMP Error: the consent screen could not be shown"));
}

}  // namespace
}  // namespace bm
