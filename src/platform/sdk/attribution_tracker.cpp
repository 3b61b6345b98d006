/*
 * Turns tracker calls and paid ad impressions into JSON lines appended to a file in the data
 * folder. ForKey hands out one shared instance per key from the process-wide State, which also
 * holds the sent events and the connect count. SendEvent and Impression both pass through Record,
 * which adds the time, and AppendLine, which writes. SubscribeAdImpressions hooks an instance to
 * the ad callbacks, so impressions arrive without further calls.
 */
#include "platform/sdk/attribution_tracker.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/engine/log.hpp"
#include "platform/engine/process_value.hpp"
#include "platform/storage/data_folder.hpp"
#include "platform/storage/durable_file.hpp"

namespace bm::sdk {
namespace {

struct ProcessState {
  std::map<std::string, std::shared_ptr<AttributionTracker>> instances;
  std::vector<AttributionTracker::SentEvent> sent;
  int connects = 0;
};

// The first call also registers ResetProcess with the process values, once, so a process that
// never touches this state registers nothing.
ProcessState& State() {
  static ProcessState state;
  static const bool registered = [] {
    engine::ProcessValues::Register([] { AttributionTracker::ResetProcess(); });
    return true;
  }();
  (void)registered;
  return state;
}

int64_t NowMilliseconds() {
  using namespace std::chrono;
  // Wall-clock milliseconds since 1970. The clock can be set back, so the order of lines in the
  // file is more reliable than their times.
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Appends one line, creating the folder (0700) and the file (0600) as needed.
void AppendLine(const std::string& line) {
  storage::FileError error;
  if (!storage::EnsureFolder(storage::DataFolder::Path() + "/analytics", error)) {
    log::Error("attribution: cannot record the event: {}", error.message);
    return;
  }
  // The file is opened anew for each line, so a changed data folder takes effect at the next
  // event. A failure is only logged and the caller is not told.
  std::unique_ptr<storage::AppendFile> file = storage::AppendFile::Open(AttributionTracker::EventsFilePath(), error);
  if (!file || !file->Append(line, error)) log::Error("attribution: cannot record the event: {}", error.message);
}

// Dumping without indentation escapes line breaks inside texts, which keeps each entry on one
// line.
void Record(nlohmann::json entry) {
  entry["time"] = NowMilliseconds();
  // Texts that are not valid UTF-8 are written with replacement characters, never refused.
  AppendLine(entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace

AttributionSdk& Attribution(const std::string& apiKey) { return AttributionTracker::ForKey(apiKey); }

bool AttributionTracker::IsApiKeyForm(const std::string& key) {
  if (key.size() != 32) return false;
  for (char c : key) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

AttributionTracker& AttributionTracker::ForKey(const std::string& apiKey) {
  ProcessState& s = State();
  auto it = s.instances.find(apiKey);
  if (it == s.instances.end()) {
    // A malformed key still gets a working instance. The warning comes once per key until the next
    // reset, since later calls find the key in the map.
    if (!IsApiKeyForm(apiKey)) {
      if (apiKey.empty()) {
        log::Warn("attribution.api_key is not set");
      } else {
        log::Warn("attribution.api_key is not 32 upper-case letters and digits");
      }
    }
    it = s.instances.emplace(apiKey, std::make_shared<AttributionTracker>()).first;
  }
  return *it->second;
}

const std::vector<AttributionTracker::SentEvent>& AttributionTracker::SentThisProcess() { return State().sent; }

int AttributionTracker::ConnectsThisProcess() { return State().connects; }

std::string AttributionTracker::EventsFilePath() { return storage::DataFolder::Path() + "/analytics/events.jsonl"; }

void AttributionTracker::ResetProcess() {
  ProcessState& s = State();
  // The map owns the instances, so references obtained from ForKey must not be used after this.
  s.instances.clear();
  s.sent.clear();
  s.connects = 0;
}

void AttributionTracker::SubscribeAdImpressions() {
  // Both handlers are set together, so testing one is enough to keep a second call from counting
  // each impression twice.
  if (impressionHandler_) return;
  // Held weakly: the ad network's handlers may outlive this process's instances.
  const std::weak_ptr<AttributionTracker> self = weak_from_this();
  auto handler = [self](const char* format) {
    return MakeHandler<AdInfoEvent>([self, format](const std::string& adUnit, const AdInfo& info) {
      if (auto tracker = self.lock()) tracker->Impression(format, adUnit, info);
    });
  };
  impressionHandler_ = handler("banner");
  rewardedHandler_ = handler("rewarded");
  AdCallbacks& callbacks = Mediation().Callbacks();
  callbacks.bannerRevenuePaid.Add(impressionHandler_);
  callbacks.rewardedRevenuePaid.Add(rewardedHandler_);
}

void AttributionTracker::Impression(const std::string& format, const std::string& adUnit, const AdInfo& info) {
  Record({{"type", "ad_impression"},
          {"format", format},
          {"adUnit", adUnit},
          {"network", info.networkName},
          {"placement", info.placement},
          {"revenue", info.revenue}});
}

void AttributionTracker::Connect() {
  connected_ = true;
  ++State().connects;
  log::Debug("attribution: connected");
}

void AttributionTracker::SendEvent(const std::string& name, const std::string& value) {
  // Kept in memory first, so the event is listed even when writing the file fails.
  State().sent.push_back({name, value});
  Record({{"type", "event"}, {"name", name}, {"value", value}});
}

}  // namespace bm::sdk
