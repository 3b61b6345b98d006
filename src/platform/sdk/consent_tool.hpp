#pragma once
// Stand-in for the consent-management SDK: a local consent tool. It shows its consent screen
// (Accept / Reject) when the device has no decision yet, and its CCPA screen on request; the
// desktop front end draws the screen on show and presses its buttons. Without a player, the
// device's answer (the consent.answer setting, or the scenario runner) presses for it, and
// "error" makes the tool fail instead. A decision becomes a TCF v2 consent string, kept with
// the decision in the stored preferences under the tool's own keys.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sdk/consent_sdk.hpp"
#include "platform/settings/settings.hpp"

namespace bm::sdk {

class ConsentTool final : public ConsentSdk {
 public:
  // What the tool writes into its consent strings.
  static constexpr int kCmpId = 1;
  static constexpr int kCmpVersion = 1;
  static constexpr int kConsentScreen = 1;
  static constexpr int kVendorListVersion = 1;
  static constexpr int kTcfPolicyVersion = 4;
  static constexpr int kPurposes = 11;
  // The vendors on the tool's list (the ad network, attribution and crash reporting partners).
  static const std::vector<int>& Vendors();

  // The tool's own stored preferences.
  static constexpr const char* kDecisionKey = "ConsentTool_Decision";  // "accept" | "reject"
  static constexpr const char* kTcStringKey = "ConsentTool_TCString";
  static constexpr const char* kCreatedKey = "ConsentTool_Created";  // deciseconds, as text
  static constexpr const char* kUsPrivacyKey = "ConsentTool_USPrivacy";
  // Decisions stored, and how many of them the game was told of; a stored decision it was not
  // told of (the process ended before the notification ran) is told at the next start.
  static constexpr const char* kDecisionsKey = "ConsentTool_Decisions";
  static constexpr const char* kDeliveredKey = "ConsentTool_Delivered";

  enum class ScreenKind { None, Consent, Ccpa };
  struct Screen {
    ScreenKind kind = ScreenKind::None;
    std::string title;
    std::string text;
    std::string acceptLabel;
    std::string rejectLabel;
  };

  static ConsentTool& Instance();

  void SetLogLevel(ConsentLogLevel level) override;
  ConsentCallbacks& Callbacks() override { return callbacks_; }
  void StartChoice(const std::string& publisherCode, bool shouldDisplayIdfaPrompt) override;
  std::string GetTCString() const override;
  void ForceDisplayUI() override;
  void ShowCCPAScreen() override;

  // How the device answers from now on; a screen on show is answered at once.
  void SetAnswer(settings::ConsentAnswer answer);
  settings::ConsentAnswer answer() const { return answer_; }

  // The screen on show (kind None when there is none).
  const Screen& screen() const { return screen_; }
  // The player's buttons on the screen on show; nothing happens without one.
  void Accept();
  void Reject();

  int starts() const { return starts_; }
  ConsentLogLevel logLevel() const { return logLevel_; }
  // What the last start was given (kept in memory only).
  const std::string& publisherCode() const { return publisherCode_; }
  bool idfaPrompt() const { return idfaPrompt_; }

  static bool IsPublisherCodeForm(const std::string& code);

  // A new process: subscriptions, screen and start count go; the stored decision stays.
  void ResetProcess();
  // A new device: the answer goes back to asking (tests).
  void ResetDevice();

  ConsentTool(const ConsentTool&) = delete;
  ConsentTool& operator=(const ConsentTool&) = delete;

 private:
  ConsentTool();

  void Show(ScreenKind kind);
  void Press(bool accept);
  void Decide(bool accept);
  static IabVendorConsent ConsentFor(bool accept, const std::string& tcString);
  void DeliverDecision(IabVendorConsent consent, int number);
  void DecideCcpa(bool optOut);
  void Fail(const std::string& text);
  // Runs raise on the main thread in a later frame, unless a new process began meanwhile.
  void Deliver(std::function<void(ConsentCallbacks&)> raise);
  void Trace(const std::string& line) const;

  ConsentCallbacks callbacks_;
  ConsentLogLevel logLevel_ = ConsentLogLevel::Error;
  settings::ConsentAnswer answer_ = settings::ConsentAnswer::Ask;
  Screen screen_;
  int starts_ = 0;
  std::string publisherCode_;
  bool idfaPrompt_ = false;
  bool warnedCode_ = false;
  uint64_t epoch_ = 0;
};

}  // namespace bm::sdk
