/*
 * Checks that invalid UTF-8 is repaired byte by byte, each bad byte becoming its own U+FFFD, and
 * that cutting text to a byte limit never splits a character. The first test sends a table of
 * inputs through the repair and the validity check, which must agree with each other. The second
 * lowers the limit through a string that ends in a three-byte character.
 */
#include "platform/engine/utf8.hpp"

#include <gtest/gtest.h>

namespace bm::text {
namespace {

TEST(Utf8, InvalidBytesAreReplacedAndValidTextKept) {
  const std::string R = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  // In the lone-byte case the literal is split because "\x80b" would read b as another hex digit.
  // The NUL case passes its length, since a plain C string would end at the NUL.
  const Case cases[] = {
      {"ASCII", "plain", "plain"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x97", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x97"},
      {"a lone continuation byte",
       "a\x80"
       "b",
       "a" + R + "b"},
      {"bytes never used", "\xFF\xFE", R + R},
      {"overlong forms", "\xC0\xAF\xE0\x80\xAF", R + R + R + R + R},
      {"a surrogate", "\xED\xA0\x80", R + R + R},
      {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"the last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"cut at the end", "ok\xE2\x82", "ok" + R + R},
      {"a NUL byte stays", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ValidUtf8(c.in), c.out);
    EXPECT_EQ(IsValidUtf8(c.in), c.in == c.out);
    EXPECT_TRUE(IsValidUtf8(ValidUtf8(c.in)));
  }
}

TEST(Utf8, PrefixesEndAtACharacter) {
  const std::string euro = "ab\xE2\x82\xAC";
  EXPECT_EQ(Utf8Prefix(euro, 5), euro);
  // Four bytes would keep only two of the euro sign's three, so the cut moves back to 2.
  EXPECT_EQ(Utf8Prefix(euro, 4), "ab");
  EXPECT_EQ(Utf8Prefix(euro, 3), "ab");
  EXPECT_EQ(Utf8Prefix(euro, 2), "ab");
  EXPECT_EQ(Shortened(euro, 4), "ab... (5 bytes in all)");
  EXPECT_EQ(Shortened(euro, 5), euro);
}

}  // namespace
}  // namespace bm::text
