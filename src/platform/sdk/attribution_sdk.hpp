#pragma once
// The install-attribution and event-analytics SDK as the game sees it: an instance obtained with
// the API key (the same instance for the same key), subscribed to the ad network's impression
// reports, connected, and sent custom events. Nothing is returned and nothing is awaited. The
// API key is a secret; no user identifier is ever given to the SDK.
#include <string>

namespace bm::sdk {

class AttributionSdk {
 public:
  virtual ~AttributionSdk() = default;

  // Reports every paid banner and rewarded-ad impression of the ad-mediation SDK from now on.
  virtual void SubscribeAdImpressions() = 0;
  // The SDK's own start call.
  virtual void Connect() = 0;
  virtual void SendEvent(const std::string& name, const std::string& value) = 0;
};

// The SDK's instance for the key in this process: the local attribution tracker.
AttributionSdk& Attribution(const std::string& apiKey);

}  // namespace bm::sdk
