/*
 * Start and a resume both try to connect, and a flag shared across the process lets only the first
 * through. The AttributionConnect operation doesn't check that flag.
 */
#include "services/attribution_starter.hpp"

#include "platform/engine/log.hpp"
#include "platform/sdk/attribution_sdk.hpp"
#include "services/service_settings.hpp"

namespace bm {

AttributionStarter::AttributionStarter() {
  RegisterOperation("AttributionConnect", [this](const engine::OperationArgs&) { AttributionConnect(); });
}

void AttributionStarter::Start() {
  if (connectAttributionOnce) AttributionConnect();
}

void AttributionStarter::OnApplicationPause(bool paused) {
  if (!paused && connectAttributionOnce) AttributionConnect();
}

void AttributionStarter::AttributionConnect() {
  sdk::AttributionSdk& attribution = sdk::Attribution(services::ServiceSettings::Get().attribution.api_key);
  // Subscribed before connecting, so the subscription is already in place when the connection
  // starts.
  attribution.SubscribeAdImpressions();
  log::Info("Subscribed");
  attribution.Connect();
  // Cleared last, after the connect call has returned.
  connectAttributionOnce = false;
}

}  // namespace bm
