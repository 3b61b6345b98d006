// Any settings text: a complete configuration or a SettingsError, nothing in between.
#include <cstdint>
#include <string_view>

#include "platform/settings/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    (void)bm::settings::ParseSettings(text, "fuzz.toml", "/tmp/feeds");
  } catch (const bm::settings::SettingsError&) {
  }
  return 0;
}
