/*
 * Turns text into a JSON document. Blank text ends early, then a flat scan measures the nesting so
 * that too deep a text is refused before the parser sees it. The parser's own exceptions are
 * turned into JsonError.
 */
#include "platform/net/json_reader.hpp"

#include <fmt/core.h>

namespace bm::net {
namespace {

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::size_t JsonReader::NestingDepth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      // The character after a backslash is passed over, so \" does not end the string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      // Returns limit + 1 at the first bracket too deep, which is enough for Parse() to refuse the
      // text.
      if (deepest > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The test for depth above 0 keeps a stray closing bracket from wrapping the unsigned count.
      --depth;
    }
  }
  return deepest;
}

std::optional<nlohmann::json> JsonReader::Parse(std::string_view text, std::size_t maxDepth) {
  bool blank = true;
  for (const char c : text) {
    if (!IsJsonSpace(c)) {
      blank = false;
      break;
    }
  }
  if (blank) return std::nullopt;
  if (NestingDepth(text, maxDepth) > maxDepth) {
    throw JsonError(fmt::format("JSON nested deeper than {} levels", maxDepth));
  }
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    throw JsonError(fmt::format("malformed JSON: {}", e.what()));
  }
  if (document.is_null()) return std::nullopt;
  return document;
}

}  // namespace bm::net
