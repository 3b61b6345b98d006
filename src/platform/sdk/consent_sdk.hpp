#pragma once
// The consent-management SDK as the game sees it: a log level, seven notifications, a start with
// the publisher code, the current consent string and two screens on request. Notifications come
// on the main thread on a later frame than the call that caused them. Every subscription is kept
// for the rest of the process, and subscribing the same function again adds it once more.
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/log.hpp"

namespace bm::sdk {

enum class ConsentLogLevel { None, Error, Debug };

// What the SDK reports with "loaded" and "consent screen shown".
struct ConsentStatus {
  std::string regulation = "GDPR";
  bool consentScreenNeeded = false;
};

struct AdditionalConsent {
  std::string acString;  // the additional-consent string for vendors outside the framework's list
};

struct IabVendorConsent {
  std::string tcString;       // the framework's consent string
  std::vector<int> purposes;  // purposes consented to
  std::vector<int> vendors;   // vendors consented to
};

struct NonIabVendorConsent {
  std::map<int, bool> vendors;  // the publisher's own vendor ids
};

template <class Arg>
class ConsentEvent {
 public:
  using Handler = std::function<void(const Arg&)>;
  using HandlerPtr = std::shared_ptr<const Handler>;

  void Subscribe(Handler handler) {
    if (handler) handlers_.push_back(std::make_shared<const Handler>(std::move(handler)));
  }
  // Adds a handler object once: adding the same one again changes nothing.
  void Add(HandlerPtr handler) {
    if (!handler || !*handler) return;
    for (const HandlerPtr& h : handlers_) {
      if (h == handler) return;
    }
    handlers_.push_back(std::move(handler));
  }
  // Calls the handlers subscribed before this call began, in subscription order; one handler's
  // failure is logged and does not keep the notification from the others.
  void Raise(const Arg& arg) const {
    const std::vector<HandlerPtr> snapshot = handlers_;
    for (const HandlerPtr& h : snapshot) {
      try {
        (*h)(arg);
      } catch (const std::exception& e) {
        log::Error("consent notification handler failed: {}", e.what());
      }
    }
  }
  size_t size() const { return handlers_.size(); }
  void Clear() { handlers_.clear(); }

 private:
  std::vector<HandlerPtr> handlers_;
};

struct ConsentCallbacks {
  ConsentEvent<ConsentStatus> loaded;
  ConsentEvent<std::string> error;  // the error text
  ConsentEvent<ConsentStatus> consentScreenShown;
  ConsentEvent<AdditionalConsent> additionalConsentReceived;
  ConsentEvent<std::string> ccpaConsentReceived;  // the US privacy string, e.g. "1YNN"
  ConsentEvent<IabVendorConsent> iabVendorConsentReceived;
  ConsentEvent<NonIabVendorConsent> nonIabVendorConsentReceived;

  void Clear();
};

class ConsentSdk {
 public:
  virtual ~ConsentSdk() = default;

  virtual void SetLogLevel(ConsentLogLevel level) = 0;
  virtual ConsentCallbacks& Callbacks() = 0;
  // Starts the consent flow: loaded (or error) follows on a later frame, then the consent
  // screen when the device has no decision yet. The publisher code is a secret.
  virtual void StartChoice(const std::string& publisherCode, bool shouldDisplayIdfaPrompt) = 0;
  // The consent string of the last decision; empty when there is none.
  virtual std::string GetTCString() const = 0;
  virtual void ForceDisplayUI() = 0;
  virtual void ShowCCPAScreen() = 0;
};

// The consent SDK of this process: the local consent tool.
ConsentSdk& ConsentManagement();

}  // namespace bm::sdk
