// Any script line: the runner's line parser, path lookup and comparisons never crash.
#include <cstdint>
#include <string>

#include "app/scenario_runner.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  static const nlohmann::json dump = nlohmann::json::parse(
      R"({"car":{"z":1.5,"active":true},"log":["Boost Pressed"],"analytics":[{"name":"x","value":"0"}],"texts":{"t":"50m"}})");
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const auto words = bm::app::ScenarioRunner::Tokenize(text.substr(start, end - start));
    if (words.size() >= 1) {
      const nlohmann::json actual = bm::app::ScenarioRunner::Lookup(dump, words[0]);
      if (words.size() >= 3) {
        nlohmann::json expected = nlohmann::json::parse(words[2], nullptr, false);
        if (expected.is_discarded()) expected = words[2];
        (void)bm::app::ScenarioRunner::Compare(actual, words[1], expected);
      }
    }
    start = end + 1;
  }
  return 0;
}
