// Any feed body: parsing either gives a record, nothing, or a clean JSON error.
#include <cstdint>
#include <string_view>

#include "platform/net/json_error.hpp"
#include "services/feed_documents.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  try {
    (void)bm::services::ParseCEList(body);
  } catch (const bm::net::JsonError&) {
  }
  try {
    (void)bm::services::ParseCDData(body);
  } catch (const bm::net::JsonError&) {
  }
  return 0;
}
