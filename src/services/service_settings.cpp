/*
 * Holds the one settings object the services read and passes its parts on when it changes. Use
 * stores the settings first, so that whatever is built after the client reset and the sink change
 * reads the new values.
 */
#include "services/service_settings.hpp"

#include <memory>

#include "platform/sdk/attribution_sdk.hpp"
#include "platform/sdk/consent_tool.hpp"
#include "services/analytics_events.hpp"
#include "services/feed_request.hpp"

namespace bm::services {
namespace {

settings::Settings& Current() {
  static settings::Settings settings;
  return settings;
}

// The milestone events reach the attribution SDK's instance for the configured key.
class AttributionSink final : public AnalyticsSink {
 public:
  void SendEvent(const std::string& name, const std::string& value) override {
    // The key is looked up for each event, so the sink follows a later Use without being rebuilt.
    sdk::Attribution(ServiceSettings::Get().attribution.api_key).SendEvent(name, value);
  }
};

}  // namespace

void ServiceSettings::Use(const settings::Settings& settings) {
  Current() = settings;
  sdk::ConsentTool::Instance().SetAnswer(settings.consent.answer);
  FeedRequest::ResetClient();
  SetAnalyticsSink(std::make_shared<AttributionSink>());
}

const settings::Settings& ServiceSettings::Get() { return Current(); }

}  // namespace bm::services
