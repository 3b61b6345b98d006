/*
 * Turns the custom-events feed into save data. WebGet sends the request and a background task
 * polls it; once it finishes, Handle parses the body into myCEList and calls StoreData, which
 * loads the save record afresh, fills in the two lists, their flags and a new player ID, and saves
 * it. A failed request or an overlong list stops before myCEList changes, and a document without
 * both lists throws before anything is saved.
 */
#include "services/new_json_reader.hpp"

#include <chrono>
#include <ctime>
#include <memory>
#include <random>
#include <stdexcept>

#include "platform/engine/log.hpp"
#include "save/save_system.hpp"
#include "services/feed_request.hpp"

namespace bm {
namespace {

// The local time's offset from UTC, in seconds, at the given moment.
int64_t LocalOffsetSeconds(std::time_t at) {
  std::tm local{};
  // If the local time cannot be worked out the offset counts as zero and the ID uses UTC; a zone
  // two hours ahead gives 7200.
  if (!::localtime_r(&at, &local)) return 0;
  return local.tm_gmtoff;
}

// The result refers into events, so that list must stay unchanged while it is used; i must be
// below events.size().
const std::vector<int32_t>& ListValues(const std::vector<services::customEvents>& events, size_t i) {
  const auto& values = events[i].Values;
  if (!values) throw std::runtime_error("custom-events list " + std::to_string(i) + " has no \"Values\"");
  return *values;
}

// A threshold equal to the value counts as reached: thresholds 5, 10, 20 with reached 10 give
// true, true, false.
std::vector<bool> ReachedFlags(const std::vector<int32_t>& thresholds, int32_t reached) {
  std::vector<bool> flags(thresholds.size(), false);
  for (size_t i = 0; i < thresholds.size(); ++i) flags[i] = reached >= thresholds[i];
  return flags;
}

}  // namespace

NewJSONReader::NewJSONReader() {
  RegisterOperation("WebGet", [this](const engine::OperationArgs&) { WebGet(); });
  RegisterOperation("StoreData", [this](const engine::OperationArgs&) { StoreData(); });
  RegisterOperation("GenerateUserID", [this](const engine::OperationArgs&) {
    log::Info("NewJSONReader.GenerateUserID = {}", GenerateUserID());
  });
  RegisterOperation("SendCurrentUserID", [this](const engine::OperationArgs&) {
    log::Info("NewJSONReader.SendCurrentUserID = {}", SendCurrentUserID());
  });
}

void NewJSONReader::WebGet() {
  // A FeedRequest holds a unique_ptr and cannot be copied; the shared pointer makes the task
  // copyable and keeps the request alive until the task ends.
  auto request = std::make_shared<services::FeedRequest>(services::FeedAddress(services::kCustomEventsFeedPath));
  // Handled from the background task only, never inside this call: the caller may still be
  // working on its own copy of the record.
  StartTask([this, request] {
    if (!request->Check()) return false;
    Handle(request->Succeeded(), request->Body(), request->Error());
    return true;
  });
}

void NewJSONReader::Handle(bool succeeded, const std::string& body, const std::string& error) {
  jsonResponse = body;
  if (!succeeded) {
    // An error status is not parsed, whatever its body.
    log::Info("Failed: {}", services::LogSafe(error));
    return;
  }
  log::Info("Success: {}", services::LogSafe(body));
  std::optional<services::CEList> parsed = services::ParseCEList(body);
  // Each list is measured before myCEList is replaced, so one overlong list leaves the earlier
  // document in place.
  if (parsed && parsed->Events) {
    for (const services::customEvents& list : *parsed->Events) {
      if (list.Values && list.Values->size() > services::kMaxFeedListEntries) {
        log::Warn("Failed: the custom-events feed holds a list of {} entries, more than {}; nothing is stored",
                  list.Values->size(), services::kMaxFeedListEntries);
        return;
      }
    }
  }
  myCEList = std::move(parsed);
  StoreData();
}

void NewJSONReader::StoreData() {
  if (!myCEList) {
    log::Info("CE LIST IS NULL , JSON RESPONSE IS EMPTY");
    return;
  }
  saveData = SaveSystem::LoadOrRecover();
  log::Info("Debug - storing Data");
  const auto& events = myCEList->Events;
  // This check and those in ListValues throw before Save, so an incomplete document leaves the
  // save file as it was.
  if (!events || events->size() < 2) {
    throw std::runtime_error("the custom-events feed needs two lists in \"Events\"");
  }
  const std::vector<int32_t>& distance = ListValues(*events, 0);
  const std::vector<int32_t>& cars = ListValues(*events, 1);
  saveData.eventData = distance;
  saveData.carEventData = cars;
  saveData.isEventOnce = ReachedFlags(distance, saveData.distanceLevel);
  saveData.isCarEventOnce = ReachedFlags(cars, saveData.myCars);
  // Each successful store replaces the player ID with a new one.
  saveData.UniqueUserID = GenerateUserID();
  log::Info("{}", *saveData.UniqueUserID);
  SaveSystem::Save(saveData);
}

std::string NewJSONReader::GenerateUserID() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const int64_t sinceEpoch =
      duration_cast<duration<int64_t, std::ratio<1, 10'000'000>>>(now.time_since_epoch()).count();
  // One second after the Unix epoch, in a zone one hour ahead, this is 621355968000000000 +
  // 10000000 + 36000000000 = 621356004010000000.
  const int64_t ticks = kUnixEpochTicks + sinceEpoch + LocalOffsetSeconds(system_clock::to_time_t(now)) * 10'000'000;
  return std::to_string(ticks) + "_" + GenerateRandomString(8);
}

std::string NewJSONReader::GenerateRandomString(int32_t length) {
  if (length <= 0) return {};
  std::random_device seed;
  std::mt19937 generator(seed());
  // Both bounds are included, so the last index is one less than the alphabet's size: 0 to 61.
  std::uniform_int_distribution<size_t> index(0, kAlphabet.size() - 1);
  std::string out;
  out.reserve(static_cast<size_t>(length));
  for (int32_t i = 0; i < length; ++i) out.push_back(kAlphabet[index(generator)]);
  return out;
}

std::string NewJSONReader::SendCurrentUserID() {
  saveData = SaveSystem::LoadOrRecover();
  return saveData.UniqueUserID.value_or(std::string());
}

}  // namespace bm
