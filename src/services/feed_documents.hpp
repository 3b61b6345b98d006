#pragma once
// The two documents on the feed host: the custom-events feed (milestone lists) and the
// capture-guard feed (the distance level from which the window stays secure).
//
// Reading rules: keys match by exact name and unknown keys are ignored. A missing "name" or
// "Value" reads 0. A missing (or null) "Events", "Values" or "CaptureDisabler" reads as
// absent, not as an empty list: an element without "Values" therefore stores nothing, and the
// feed is fetched again at the next load. Integers must fit 32 bits; anything else of the
// wrong type, malformed text or too deep nesting throws bm::net::JsonError.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bm::net {
class JsonObject;
}

namespace bm::services {

inline constexpr std::string_view kCustomEventsFeedPath = "/Brindlemoor/Brindlemoor.json";
inline constexpr std::string_view kCaptureGuardFeedPath = "/Brindlemoor/BrindlemoorUnsecureEvent.json";

// One milestone list: element 0 of the feed holds distance levels, element 1 cars owned.
struct customEvents {
  std::int32_t name = 0;
  std::optional<std::vector<std::int32_t>> Values;
  bool operator==(const customEvents&) const = default;
};

struct CEList {
  std::optional<std::vector<customEvents>> Events;
  bool operator==(const CEList&) const = default;
};

struct captureDisabler {
  std::string name;
  std::int32_t Value = 0;
  bool operator==(const captureDisabler&) const = default;
};

struct CDData {
  std::optional<std::vector<captureDisabler>> CaptureDisabler;
  bool operator==(const CDData&) const = default;
};

void ReadFields(const net::JsonObject& object, customEvents& record);
void ReadFields(const net::JsonObject& object, CEList& record);
void ReadFields(const net::JsonObject& object, captureDisabler& record);
void ReadFields(const net::JsonObject& object, CDData& record);

// nullopt for an empty body.
std::optional<CEList> ParseCEList(std::string_view body);
std::optional<CDData> ParseCDData(std::string_view body);

}  // namespace bm::services
