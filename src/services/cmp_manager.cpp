/*
 * Starts the consent flow and lets its outcome start the ads. InitializeCMP hooks one shared set
 * of handlers onto the SDK's callbacks and then starts the choice. The loaded and error handlers
 * both start the ads, and the IAB vendor handler stores the consent string. The handlers call
 * static functions and touch no member, so they work whichever scene's manager is current, or with
 * none.
 */
#include "services/cmp_manager.hpp"

#include <memory>

#include "ads/ad_sdk_starter.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/sdk/consent_sdk.hpp"
#include "platform/storage/prefs.hpp"
#include "services/service_settings.hpp"

namespace bm {
namespace {

template <class Event, class F>
typename Event::HandlerPtr Handler(F f) {
  // Shared ownership lets a later InitializeCMP hand the very same pointer to Add again.
  return std::make_shared<const typename Event::Handler>(std::move(f));
}

struct ConsentHandlers {
  using Status = sdk::ConsentEvent<sdk::ConsentStatus>;
  using Text = sdk::ConsentEvent<std::string>;
  Status::HandlerPtr loaded = Handler<Status>([](const sdk::ConsentStatus&) {
    log::Info("CMP Loaded!");
    AdSdkStarter::StartAds();
  });
  // An error starts the ads just as a load does, so neither outcome of the flow leaves them
  // waiting.
  Text::HandlerPtr error = Handler<Text>([](const std::string& error) {
    log::Error("CMP Error: {}", error);
    AdSdkStarter::StartAds();
  });
  Status::HandlerPtr screenShown = Handler<Status>([](const sdk::ConsentStatus&) {});
  sdk::ConsentEvent<sdk::AdditionalConsent>::HandlerPtr additionalConsent =
      Handler<sdk::ConsentEvent<sdk::AdditionalConsent>>([](const sdk::AdditionalConsent&) {});
  Text::HandlerPtr ccpaConsent = Handler<Text>([](const std::string&) {});
  sdk::ConsentEvent<sdk::IabVendorConsent>::HandlerPtr iabVendorConsent =
      Handler<sdk::ConsentEvent<sdk::IabVendorConsent>>(
          [](const sdk::IabVendorConsent&) { CMPManager::StoreConsentString(); });
  sdk::ConsentEvent<sdk::NonIabVendorConsent>::HandlerPtr nonIabVendorConsent =
      Handler<sdk::ConsentEvent<sdk::NonIabVendorConsent>>([](const sdk::NonIabVendorConsent&) {});
};

// A new process makes new ones (and the consent tool forgets the old ones with its callbacks).
engine::ProcessValue<std::shared_ptr<const ConsentHandlers>> consentHandlers{nullptr};

// Made on first use and held in a process value, so the returned reference outlives scene loads.
const ConsentHandlers& Handlers() {
  if (!consentHandlers.get()) consentHandlers = std::make_shared<const ConsentHandlers>();
  return *consentHandlers.get();
}

}  // namespace

CMPManager::CMPManager() {
  RegisterOperation("InitializeCMP", [this](const engine::OperationArgs&) { InitializeCMP(); });
  RegisterOperation("SaveTCString", [this](const engine::OperationArgs&) { SaveTCString(); });
  RegisterOperation("ForceDisplayUI", [this](const engine::OperationArgs&) { ForceDisplayUI(); });
  RegisterOperation("ShowCCPA", [this](const engine::OperationArgs&) { ShowCCPA(); });
}

void CMPManager::Awake() { instance = this; }

void CMPManager::OnDestroy() {
  // The next scene's manager may already have registered itself when this one goes; clearing
  // without the check would wipe out the newer one.
  if (instance == this) instance = nullptr;
}

void CMPManager::InitializeCMP() {
  sdk::ConsentSdk& cmp = sdk::ConsentManagement();
  cmp.SetLogLevel(sdk::ConsentLogLevel::Debug);
  // One set of handlers for the process, added once however often the scene loads: each load
  // adding its own would start the ads and log once more per load. They capture no component,
  // and the ads start through the game manager of the scene current when the notification comes.
  const ConsentHandlers& h = Handlers();
  // The handlers go on before StartChoice, so a notification raised as soon as the flow starts
  // finds them in place.
  sdk::ConsentCallbacks& on = cmp.Callbacks();
  on.loaded.Add(h.loaded);
  on.error.Add(h.error);
  on.consentScreenShown.Add(h.screenShown);
  on.additionalConsentReceived.Add(h.additionalConsent);
  on.ccpaConsentReceived.Add(h.ccpaConsent);
  on.iabVendorConsentReceived.Add(h.iabVendorConsent);
  on.nonIabVendorConsentReceived.Add(h.nonIabVendorConsent);
  cmp.StartChoice(services::ServiceSettings::Get().consent.publisher_code, false);
}

void CMPManager::SaveTCString() { StoreConsentString(); }

void CMPManager::StoreConsentString() {
  const std::string tcString = sdk::ConsentManagement().GetTCString();
  // An empty string leaves the last stored one untouched; the log line below is written either
  // way.
  if (!tcString.empty()) {
    storage::Prefs& prefs = storage::Prefs::Instance();
    prefs.SetString(kTCStringKey, tcString);
    prefs.Flush();
  }
  log::Info("TCSTRING : {}", tcString);
}

void CMPManager::ForceDisplayUI() { sdk::ConsentManagement().ForceDisplayUI(); }

void CMPManager::ShowCCPA() { sdk::ConsentManagement().ShowCCPAScreen(); }

}  // namespace bm
