/*
 * Turns a feed body into typed records: a parse function hands the text to the JSON reader, and
 * the overloads below name the key that fills each member, from the outer document down to its
 * list elements.
 */
#include "services/feed_documents.hpp"

#include "platform/net/json_reader.hpp"

namespace bm::services {

void ReadFields(const net::JsonObject& object, customEvents& record) {
  // The strings are the feed's own spelling, so renaming a member must leave them unchanged.
  object.Field("name", record.name);
  object.Field("Values", record.Values);
}

void ReadFields(const net::JsonObject& object, CEList& record) { object.Field("Events", record.Events); }

void ReadFields(const net::JsonObject& object, captureDisabler& record) {
  object.Field("name", record.name);
  object.Field("Value", record.Value);
}

void ReadFields(const net::JsonObject& object, CDData& record) {
  object.Field("CaptureDisabler", record.CaptureDisabler);
}

std::optional<CEList> ParseCEList(std::string_view body) { return net::JsonReader::Read<CEList>(body); }

std::optional<CDData> ParseCDData(std::string_view body) { return net::JsonReader::Read<CDData>(body); }

}  // namespace bm::services
