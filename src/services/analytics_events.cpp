#include "services/analytics_events.hpp"

#include <utility>

namespace bm {
namespace {

std::shared_ptr<AnalyticsSink>& Sink() {
  static std::shared_ptr<AnalyticsSink> sink;
  return sink;
}

}  // namespace

void SetAnalyticsSink(std::shared_ptr<AnalyticsSink> sink) { Sink() = std::move(sink); }

AnalyticsSink* GetAnalyticsSink() { return Sink().get(); }

void SendAnalyticsEvent(const std::string& name, const std::string& value) {
  // Held by a copy so a sink that replaces itself while sending stays alive for the call.
  if (std::shared_ptr<AnalyticsSink> sink = Sink()) sink->SendEvent(name, value);
}

}  // namespace bm
