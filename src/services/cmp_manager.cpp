/*
 * Runs the consent flow and turns its outcome into two effects: the ads start, and the consent
 * string is stored. InitializeCMP subscribes the handlers and then starts the SDK, whose
 * notifications do the rest. The named operations let the same steps be called from outside by
 * name.
 */
#include "services/cmp_manager.hpp"

#include "ads/ad_sdk_starter.hpp"
#include "platform/engine/log.hpp"
#include "platform/sdk/consent_sdk.hpp"
#include "platform/storage/prefs.hpp"
#include "services/service_settings.hpp"

namespace bm {

CMPManager::CMPManager() {
  RegisterOperation("InitializeCMP", [this](const engine::OperationArgs&) { InitializeCMP(); });
  RegisterOperation("SaveTCString", [this](const engine::OperationArgs&) { SaveTCString(); });
  RegisterOperation("ForceDisplayUI", [this](const engine::OperationArgs&) { ForceDisplayUI(); });
  RegisterOperation("ShowCCPA", [this](const engine::OperationArgs&) { ShowCCPA(); });
}

void CMPManager::Awake() { instance = this; }

void CMPManager::OnDestroy() {
  // A newer manager may have taken over the pointer before this one is destroyed; the check keeps
  // its registration intact.
  if (instance == this) instance = nullptr;
}

void CMPManager::InitializeCMP() {
  sdk::ConsentSdk& cmp = sdk::ConsentManagement();
  cmp.SetLogLevel(sdk::ConsentLogLevel::Debug);
  sdk::ConsentCallbacks& on = cmp.Callbacks();
  // No handler captures this component: they outlive it, and the ads start through the game
  // manager of the scene current when the notification comes.
  on.loaded.Subscribe([](const sdk::ConsentStatus&) {
    log::Info("CMP Loaded!");
    AdSdkStarter::StartAds();
  });
  on.error.Subscribe([](const std::string& error) {
    log::Error("CMP Error: {}", error);
    // A failed consent flow starts the ads too, so an error doesn't leave the game without them.
    AdSdkStarter::StartAds();
  });
  on.consentScreenShown.Subscribe([](const sdk::ConsentStatus&) {});
  on.additionalConsentReceived.Subscribe([](const sdk::AdditionalConsent&) {});
  on.ccpaConsentReceived.Subscribe([](const std::string&) {});
  // Storing needs no component, since StoreConsentString is static and asks the SDK for the string
  // itself.
  on.iabVendorConsentReceived.Subscribe([](const sdk::IabVendorConsent&) { StoreConsentString(); });
  on.nonIabVendorConsentReceived.Subscribe([](const sdk::NonIabVendorConsent&) {});
  // Comes after the subscriptions, so a notification sent during the start already finds its
  // handlers.
  cmp.StartChoice(services::ServiceSettings::Get().consent.publisher_code, false);
}

void CMPManager::SaveTCString() { StoreConsentString(); }

void CMPManager::StoreConsentString() {
  const std::string tcString = sdk::ConsentManagement().GetTCString();
  // An empty string is not written, so the value from an earlier consent stays in the preferences.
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
