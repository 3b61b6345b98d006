#pragma once
// Where the game's custom analytics events go: the install-attribution SDK plugs a sink in at
// start-up. With no sink set, events are dropped (the milestone flags are still set by callers).
#include <memory>
#include <string>

namespace bm {

class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;
  // One custom event; nothing is returned and nothing is awaited.
  virtual void SendEvent(const std::string& name, const std::string& value) = 0;
};

// The process's sink; nullptr clears it. Main thread only. Not a restartable process value:
// whoever plugs the SDK in owns its lifetime across restarts.
void SetAnalyticsSink(std::shared_ptr<AnalyticsSink> sink);
AnalyticsSink* GetAnalyticsSink();

// Sends through the sink, if one is set.
void SendAnalyticsEvent(const std::string& name, const std::string& value);

}  // namespace bm
