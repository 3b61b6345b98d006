/*
 * Keeps the player's privacy choices: puts up a consent or CCPA screen, turns a press into a
 * stored decision and tells the subscribers. StartChoice, ForceDisplayUI and ShowCCPAScreen lead
 * to Show, which fills screen_; a button, SetAnswer or the shown notification then calls Press,
 * which empties screen_ and goes on to Decide or DecideCcpa. Callbacks are raised through Deliver,
 * which posts them to the current scene and drops them if epoch_ has moved on. Decisions are
 * flushed to the preferences before they are posted, and two counters there let StartChoice repeat
 * one that was not told.
 */
#include "platform/sdk/consent_tool.hpp"

#include <cctype>
#include <charconv>
#include <chrono>

#include "platform/engine/input_tape.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/engine/scene.hpp"
#include "platform/sdk/consent_string.hpp"
#include "platform/storage/prefs.hpp"

namespace bm::sdk {
namespace {

// Tenths of a second since the Unix epoch, the unit TCF strings use for their timestamps: 1234 ms
// gives 12.
int64_t NowDeciseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() / 100;
}

// The whole text must be one number above zero: empty text, "12x", "0", "-5" or a number too large
// for int64_t gives the fallback.
int64_t StoredDeciseconds(const std::string& text, int64_t fallback) {
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return (ec == std::errc() && end == text.data() + text.size() && v > 0) ? v : fallback;
}

ConsentTool::Screen ConsentScreenData() {
  return {ConsentTool::ScreenKind::Consent, "We value your privacy",
          "We and our partners store and read information on your device, such as identifiers, to show "
          "ads, measure them and understand how the game is played. You can accept or reject this now "
          "and change your mind later in the settings.",
          "Accept", "Reject"};
}

ConsentTool::Screen CcpaScreenData() {
  return {ConsentTool::ScreenKind::Ccpa, "Do Not Sell My Personal Information",
          "California residents may opt out of the sale of their personal information to our partners.", "Allow",
          "Do Not Sell"};
}

}  // namespace

void ConsentCallbacks::Clear() {
  loaded.Clear();
  error.Clear();
  consentScreenShown.Clear();
  additionalConsentReceived.Clear();
  ccpaConsentReceived.Clear();
  iabVendorConsentReceived.Clear();
  nonIabVendorConsentReceived.Clear();
}

ConsentSdk& ConsentManagement() { return ConsentTool::Instance(); }

const std::vector<int>& ConsentTool::Vendors() {
  static const std::vector<int> vendors = {1, 2, 3, 4, 5, 6, 7, 8};
  return vendors;
}

ConsentTool& ConsentTool::Instance() {
  static ConsentTool tool;
  return tool;
}

ConsentTool::ConsentTool() {
  engine::ProcessValues::Register([this] { ResetProcess(); });
}

bool ConsentTool::IsPublisherCodeForm(const std::string& code) {
  // The length is checked first, so the indexing below stays in range; the casts matter because
  // the cctype functions are undefined for negative char values.
  if (code.size() != 15 || !std::isalpha(static_cast<unsigned char>(code[0])) || code[1] != '-') return false;
  for (size_t i = 2; i < code.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(code[i]))) return false;
  }
  return true;
}

void ConsentTool::SetLogLevel(ConsentLogLevel level) { logLevel_ = level; }

void ConsentTool::Trace(const std::string& line) const {
  if (logLevel_ == ConsentLogLevel::Debug) log::Debug("consent tool: {}", line);
}

void ConsentTool::Deliver(std::function<void(ConsentCallbacks&)> raise) {
  engine::Scene* scene = engine::Scene::Current();
  if (!scene) {
    log::Error("consent tool: no scene to deliver a notification to");
    return;
  }
  // The epoch is copied at posting time and compared when the notification runs, so one queued
  // before ResetProcess never reaches the callbacks subscribed after it.
  scene->Post([this, epoch = epoch_, raise = std::move(raise)] {
    if (epoch == epoch_) raise(callbacks_);
  });
}

void ConsentTool::StartChoice(const std::string& publisherCode, bool shouldDisplayIdfaPrompt) {
  ++starts_;
  publisherCode_ = publisherCode;
  idfaPrompt_ = shouldDisplayIdfaPrompt;
  // The code itself is a secret: only whether it looks right is said.
  if (!warnedCode_ && !IsPublisherCodeForm(publisherCode)) {
    warnedCode_ = true;
    if (publisherCode.empty()) {
      log::Warn("consent.publisher_code is not set");
    } else {
      log::Warn("consent.publisher_code is not a letter, '-' and 13 letters or digits");
    }
  }
  Trace(std::string("starting, advertising-identifier prompt ") + (shouldDisplayIdfaPrompt ? "on" : "off"));
  // An Error answer ends the start here: error is raised instead of loaded, and no screen is
  // shown.
  if (answer_ == settings::ConsentAnswer::Error) {
    Fail("the consent configuration could not be loaded");
    return;
  }
  storage::Prefs& prefs = storage::Prefs::Instance();
  // Read before anything is posted and captured by value, so loaded reports the state at the start
  // even if a decision is stored before it runs.
  const bool firstStart = !prefs.HasKey(kDecisionKey);
  Deliver([firstStart](ConsentCallbacks& c) { c.loaded.Raise(ConsentStatus{"GDPR", firstStart}); });
  Trace("loaded");
  const int decisions = prefs.GetInt(kDecisionsKey);
  // With 3 decisions stored and 2 delivered, the latest one is rebuilt from the preferences and
  // told as number 3. DeliverDecision then raises the delivered count to 3, so the next start
  // stays quiet.
  if (!firstStart && decisions > prefs.GetInt(kDeliveredKey)) {
    Trace("telling the game of a decision it has not received");
    DeliverDecision(ConsentFor(prefs.GetString(kDecisionKey) == "accept", prefs.GetString(kTcStringKey)), decisions);
  }
  // A screen already up, for instance from ShowCCPAScreen, is left in place rather than replaced.
  if (firstStart && screen_.kind == ScreenKind::None) Show(ScreenKind::Consent);
}

std::string ConsentTool::GetTCString() const { return storage::Prefs::Instance().GetString(kTcStringKey); }

void ConsentTool::ForceDisplayUI() {
  if (answer_ == settings::ConsentAnswer::Error) {
    Fail("the consent screen could not be shown");
    return;
  }
  Show(ScreenKind::Consent);
}

void ConsentTool::ShowCCPAScreen() {
  if (answer_ == settings::ConsentAnswer::Error) {
    Fail("the CCPA screen could not be shown");
    return;
  }
  Show(ScreenKind::Ccpa);
}

void ConsentTool::Fail(const std::string& text) {
  Trace("error: " + text);
  Deliver([text](ConsentCallbacks& c) { c.error.Raise(text); });
}

// screen_ changes at once while the notification comes later, so a button can be pressed before
// subscribers hear that the screen is up.
void ConsentTool::Show(ScreenKind kind) {
  screen_ = kind == ScreenKind::Ccpa ? CcpaScreenData() : ConsentScreenData();
  Trace(kind == ScreenKind::Ccpa ? "CCPA screen shown" : "consent screen shown");
  Deliver([this, kind](ConsentCallbacks& c) {
    c.consentScreenShown.Raise(ConsentStatus{kind == ScreenKind::Ccpa ? "CCPA" : "GDPR", true});
    // Without a player the device's answer presses the button, once the screen is up.
    if (screen_.kind != kind) return;
    if (answer_ == settings::ConsentAnswer::Accept) Press(true);
    if (answer_ == settings::ConsentAnswer::Reject) Press(false);
  });
}

void ConsentTool::SetAnswer(settings::ConsentAnswer answer) {
  // Taped before the answer takes effect, as Accept and Reject do with their presses. Ask and
  // Error only change answer_ and leave a screen on show as it is.
  engine::InputTape::Record(engine::TapeEvent::Number(engine::TapeKind::ConsentAnswer, static_cast<int64_t>(answer)));
  engine::GameCodeScope game;
  answer_ = answer;
  if (answer == settings::ConsentAnswer::Accept) Press(true);
  if (answer == settings::ConsentAnswer::Reject) Press(false);
}

void ConsentTool::Accept() {
  engine::InputTape::Record(engine::TapeEvent::Number(engine::TapeKind::ConsentPress, 1));
  engine::GameCodeScope game;
  Press(true);
}

void ConsentTool::Reject() {
  engine::InputTape::Record(engine::TapeEvent::Number(engine::TapeKind::ConsentPress, 0));
  engine::GameCodeScope game;
  Press(false);
}

void ConsentTool::Press(bool accept) {
  const ScreenKind kind = screen_.kind;
  if (kind == ScreenKind::None) return;
  // Cleared before the decision is made, so a second press finds None and cannot store another
  // decision for the same screen.
  screen_ = Screen{};
  if (kind == ScreenKind::Ccpa) {
    // The sense flips here: the accept button of the CCPA screen reads "Allow", so accepting means
    // not opting out.
    DecideCcpa(!accept);
  } else {
    Decide(accept);
  }
}

void ConsentTool::Decide(bool accept) {
  storage::Prefs& prefs = storage::Prefs::Instance();
  const int64_t now = NowDeciseconds();
  TcfCoreString s;
  // The first decision's creation time is carried through later ones; without a usable stored
  // value, created and lastUpdated are both now.
  s.created = StoredDeciseconds(prefs.GetString(kCreatedKey), now);
  s.lastUpdated = now;
  s.cmpId = kCmpId;
  s.cmpVersion = kCmpVersion;
  s.consentScreen = kConsentScreen;
  s.vendorListVersion = kVendorListVersion;
  s.tcfPolicyVersion = kTcfPolicyVersion;
  IabVendorConsent consent;
  if (accept) {
    s.specialFeatureOptIns.set(0).set(1);
    for (int p = 1; p <= kPurposes; ++p) {
      // Purpose p sits at bit p - 1, so 11 purposes set consent bits 0 to 10. Legitimate interest
      // starts at purpose 2 and sets bits 1 to 10. A rejection leaves all of these unset but is
      // still encoded as a string.
      s.purposesConsent.set(static_cast<size_t>(p - 1));
      if (p >= 2) s.purposesLITransparency.set(static_cast<size_t>(p - 1));
      consent.purposes.push_back(p);
    }
    s.vendorConsents = Vendors();
    s.vendorLegitimateInterests = Vendors();
    consent.vendors = Vendors();
  }
  consent.tcString = s.Encode();
  consent = ConsentFor(accept, consent.tcString);
  prefs.SetString(kDecisionKey, accept ? "accept" : "reject");
  prefs.SetString(kTcStringKey, consent.tcString);
  prefs.SetString(kCreatedKey, std::to_string(s.created));
  // The count goes up in the same flush as the decision. If the process ends before the
  // notification runs, the count stays ahead of kDeliveredKey and StartChoice tells the decision
  // again.
  const int number = prefs.GetInt(kDecisionsKey) + 1;
  prefs.SetInt(kDecisionsKey, number);
  prefs.Flush();
  Trace(accept ? "consent accepted" : "consent rejected");

  DeliverDecision(std::move(consent), number);
}

// Rebuilds the full consent from the two things that are stored, the answer and the string, so a
// repeated decision matches the one first sent. A rejection has empty purpose and vendor lists.
IabVendorConsent ConsentTool::ConsentFor(bool accept, const std::string& tcString) {
  IabVendorConsent consent;
  consent.tcString = tcString;
  if (accept) {
    for (int p = 1; p <= kPurposes; ++p) consent.purposes.push_back(p);
    consent.vendors = Vendors();
  }
  return consent;
}

void ConsentTool::DeliverDecision(IabVendorConsent consent, int number) {
  Deliver([consent = std::move(consent), number](ConsentCallbacks& c) {
    // No vendors outside the framework's list: an additional-consent string naming none.
    c.additionalConsentReceived.Raise(AdditionalConsent{"2~~dv."});
    c.iabVendorConsentReceived.Raise(consent);
    c.nonIabVendorConsentReceived.Raise(NonIabVendorConsent{});
    // Told: from now on the stored decision is not reported again.
    storage::Prefs& prefs = storage::Prefs::Instance();
    // Written after the callbacks have run, so a process that ends during them tells the decision
    // again. The number is the one this decision was stored under, so a newer decision still
    // counts as untold.
    prefs.SetInt(kDeliveredKey, number);
    prefs.Flush();
  });
}

// No counter is kept for this choice, unlike in Decide, so StartChoice does not raise it again;
// the string stays in the preferences.
void ConsentTool::DecideCcpa(bool optOut) {
  // US privacy string: version 1, notice given, opted out or not, not under the LSPA.
  const std::string usPrivacy = optOut ? "1YYN" : "1YNN";
  storage::Prefs& prefs = storage::Prefs::Instance();
  prefs.SetString(kUsPrivacyKey, usPrivacy);
  prefs.Flush();
  Trace(optOut ? "sale opted out" : "sale allowed");
  Deliver([usPrivacy](ConsentCallbacks& c) { c.ccpaConsentReceived.Raise(usPrivacy); });
}

void ConsentTool::ResetProcess() {
  callbacks_.Clear();
  logLevel_ = ConsentLogLevel::Error;
  screen_ = Screen{};
  starts_ = 0;
  publisherCode_.clear();
  idfaPrompt_ = false;
  warnedCode_ = false;
  // Makes notifications still queued in a scene stale. answer_ is not touched here, since it
  // belongs to the device and outlives a process.
  ++epoch_;
}

void ConsentTool::ResetDevice() {
  ResetProcess();
  answer_ = settings::ConsentAnswer::Ask;
}

}  // namespace bm::sdk
