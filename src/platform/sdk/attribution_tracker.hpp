#pragma once
// Stand-in for the install-attribution SDK: records locally instead of sending. Every custom
// event and every ad impression becomes one JSON line appended to analytics/events.jsonl in the
// data folder (mode 0600); the lines carry no key and no user identifier. The events sent in
// the current process are also kept in memory for the scenario runner's dump.
#include <memory>
#include <string>
#include <vector>

#include "platform/sdk/ad_mediation.hpp"
#include "platform/sdk/attribution_sdk.hpp"

namespace bm::sdk {

class AttributionTracker final : public AttributionSdk, public std::enable_shared_from_this<AttributionTracker> {
 public:
  struct SentEvent {
    std::string name;
    std::string value;
    bool operator==(const SentEvent&) const = default;
  };

  // The instance for the key, made at the first request in this process. A key that is not in
  // its published form (32 upper-case letters and digits) is reported by name only.
  static AttributionTracker& ForKey(const std::string& apiKey);
  // Every custom event sent in this process, through any instance, in order.
  static const std::vector<SentEvent>& SentThisProcess();
  // Connect calls in this process, through any instance.
  static int ConnectsThisProcess();
  // analytics/events.jsonl in the current data folder.
  static std::string EventsFilePath();
  static bool IsApiKeyForm(const std::string& key);
  // A new process: every instance and the in-memory record go (the file stays).
  static void ResetProcess();

  void SubscribeAdImpressions() override;
  void Connect() override;
  void SendEvent(const std::string& name, const std::string& value) override;

  bool connected() const { return connected_; }
  bool subscribed() const { return impressionHandler_ != nullptr; }

  AttributionTracker() = default;

 private:
  void Impression(const std::string& format, const std::string& adUnit, const AdInfo& info);

  bool connected_ = false;
  AdInfoEvent::HandlerPtr impressionHandler_;  // banners
  AdInfoEvent::HandlerPtr rewardedHandler_;
};

}  // namespace bm::sdk
