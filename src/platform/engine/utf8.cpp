/*
 * Checks, repairs and cuts UTF-8 held in plain byte strings. One helper measures the sequence at
 * an offset; the validity test and the repair both step by its result, so they agree on what is
 * well formed. The cutting functions look only at continuation bytes and validate nothing.
 */
#include "platform/engine/utf8.hpp"

#include <cstdint>

namespace bm::text {
namespace {

// Length of the well-formed sequence at text[at], or 0 (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF).
size_t SequenceAt(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t b0 = byte(at);
  if (b0 < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    // E0 80 80 would be an overlong U+0000, and ED A0 80 the surrogate U+D800; narrowing the
    // second byte's range rejects both.
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t n = SequenceAt(text, at);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Skips one byte only, so a good character after a broken lead survives: C3 41 becomes
      // U+FFFD, then A.
      ++at;
    } else {
      out.append(text.substr(at, n));
      at += n;
    }
  }
  return out;
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return true;
  }
  return false;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t n = SequenceAt(text, at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

std::string_view Utf8Prefix(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // The text is longer than maxBytes, so text[cut] can be read. With 61 C3 A9 and a limit of 2, A9
  // continues a character and the cut moves back to 1.
  size_t cut = maxBytes;
  while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

std::string Shortened(std::string_view text, size_t maxBytes) {
  const std::string_view head = Utf8Prefix(text, maxBytes);
  std::string out(head);
  if (head.size() < text.size()) out += "... (" + std::to_string(text.size()) + " bytes in all)";
  return out;
}

}  // namespace bm::text
