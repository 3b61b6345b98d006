#pragma once
// Texts from outside (a feed body, a save file, a log line) may hold any bytes; what goes into
// JSON must be valid UTF-8.
#include <string>
#include <string_view>

namespace bm::text {

// The text with every byte that does not begin a well-formed UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

bool IsValidUtf8(std::string_view text);

// Whether the text holds a control character (below U+0020, or DEL): no word of a command line has one.
bool HasControlCharacter(std::string_view text);

// At most maxBytes of text, cut back to the start of a character.
std::string_view Utf8Prefix(std::string_view text, size_t maxBytes);

// For a log line: at most maxBytes of text (cut at a character), then "... (N bytes in all)".
std::string Shortened(std::string_view text, size_t maxBytes);

}  // namespace bm::text
