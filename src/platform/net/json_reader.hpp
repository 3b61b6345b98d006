#pragma once
// Reading a feed body: nothing for an empty body, a filled record otherwise.
// Throws JsonError for malformed text, nesting deeper than the cap, or a wrong type.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/net/json_error.hpp"
#include "platform/net/json_object.hpp"

namespace bm::net {

class JsonReader {
 public:
  // Deep enough for any feed; shallow enough that nothing recursing over a value runs out of stack.
  static constexpr std::size_t kMaxDepth = 64;

  // The parsed document; nullopt for text that is empty or only whitespace, and for a bare null.
  static std::optional<nlohmann::json> Parse(std::string_view text, std::size_t maxDepth = kMaxDepth);

  // The document's top-level object read into a T (see JsonObject).
  template <JsonRecord T>
  static std::optional<T> Read(std::string_view text, std::size_t maxDepth = kMaxDepth) {
    const std::optional<nlohmann::json> document = Parse(text, maxDepth);
    if (!document) return std::nullopt;
    T record{};
    ReadJson(*document, record, std::string());
    return record;
  }

  // The deepest nesting of arrays and objects in the text, strings skipped; stops counting
  // once past `limit`. Malformed text gives some count; the parser rejects it afterwards.
  static std::size_t NestingDepth(std::string_view text, std::size_t limit);
};

}  // namespace bm::net
