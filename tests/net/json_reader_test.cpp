/*
 * Feeds short JSON texts to JsonReader and checks for one of three results: a filled Sample, an
 * empty optional, or a JsonError. Most cases go through ReadSample, which runs the typed read,
 * with ReadFields tying keys to members. The nesting tests also call Parse and NestingDepth
 * directly, since the depth count works on raw text and needs no record. Each read builds its own
 * Sample, so cases share no state and can be reordered.
 */
#include <gtest/gtest.h>

#include "platform/net/json_reader.hpp"

namespace bm::net::test {
namespace {

// The defaults of count and label are values the texts don't send, so a field that was never
// written shows up. The optional list tells a missing key from an empty array.
struct Sample {
  std::int32_t count = 7;
  std::string label = "default";
  bool flag = false;
  std::optional<std::vector<std::int32_t>> list;
};

// The typed read finds this overload through its Sample argument, so it has to stay in the same
// namespace as Sample.
void ReadFields(const JsonObject& object, Sample& record) {
  object.Field("count", record.count);
  object.Field("label", record.label);
  object.Field("flag", record.flag);
  object.Field("list", record.list);
}

std::optional<Sample> ReadSample(std::string_view text) { return JsonReader::Read<Sample>(text); }

TEST(JsonReaderTest, EmptyTextGivesNothing) {
  for (const char* text : {"", " ", "\n\t\r ", "null", " null \n"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ReadSample(text).has_value());
  }
}

TEST(JsonReaderTest, FieldsFillByExactNameAndAbsentKeysKeepDefaults) {
  // "Count" and "LABEL" differ from the bound keys only in case, so they are ignored just like
  // "extra", whose nested value is skipped whole.
  const auto sample = ReadSample(R"({"Count":1,"LABEL":"x","extra":{"deep":[1,2]},"flag":true})");
  ASSERT_TRUE(sample.has_value());
  EXPECT_EQ(sample->count, 7);
  EXPECT_EQ(sample->label, "default");
  EXPECT_TRUE(sample->flag);
  EXPECT_FALSE(sample->list.has_value());

  const auto full = ReadSample(R"({"count":-3,"label":"a\u00e9","list":[],"flag":false})");
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->count, -3);
  EXPECT_EQ(full->label, "a\xC3\xA9");
  ASSERT_TRUE(full->list.has_value());
  EXPECT_TRUE(full->list->empty());
}

TEST(JsonReaderTest, NullReadsAsAbsentOnlyWhereAFieldMayBeAbsent) {
  const auto sample = ReadSample(R"({"list":null})");
  ASSERT_TRUE(sample.has_value());
  EXPECT_FALSE(sample->list.has_value());
  // In the last text the list itself may be null, but its elements are plain integers, so a null
  // inside it is an error.
  for (const char* text : {R"({"count":null})", R"({"label":null})", R"({"list":[1,null]})"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ReadSample(text), JsonError);
  }
}

TEST(JsonReaderTest, MalformedTextFails) {
  // These must throw rather than count as empty text, even the lone byte order mark. In the broken
  // label, C3 opens a two-byte UTF-8 sequence and 28 cannot continue it.
  for (const char* text : {"{", "}", R"({"count":1,})", R"({"count":1} {"count":2})", R"({"count":01})",
                           R"({'count':1})", R"({"count":1 // note
})",
                           "\xEF\xBB\xBF", "{\"label\":\"\xC3\x28\"}", "nul"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ReadSample(text), JsonError);
  }
}

TEST(JsonReaderTest, IntegersMustBeWholeAndFit32Bits) {
  struct Case {
    const char* value;
    std::optional<std::int32_t> expected;  // nullopt: a wrong type
  };
  // 4294967296 is 2^32, which would turn into 0 if cut to 32 bits, and 18446744073709551616 is
  // 2^64, too large even for an unsigned 64-bit integer. 5.0 and 1e3 are whole in value but still
  // refused for how they are written.
  const Case cases[] = {
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"0", 0},
      {"-0", 0},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"4294967296", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"5.0", std::nullopt},
      {"1e3", std::nullopt},
      {"\"5\"", std::nullopt},
      {"true", std::nullopt},
      {"[5]", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string text = std::string(R"({"count":)") + c.value + "}";
    if (c.expected) {
      EXPECT_EQ(ReadSample(text)->count, *c.expected);
    } else {
      EXPECT_THROW(ReadSample(text), JsonError);
    }
  }
}

TEST(JsonReaderTest, WrongTypesFailWithThePath) {
  struct Case {
    const char* text;
    const char* path;
  };
  const Case cases[] = {
      {R"({"label":5})", "label"},
      {R"({"flag":1})", "flag"},
      {R"({"list":{"0":1}})", "list"},
      {R"({"list":[1,2,"3"]})", "list[2]"},
      {R"([{"count":1}])", "document"},
      {R"("text")", "document"},
      {R"(42)", "document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ReadSample(c.text);
      // Without this, a text that reads cleanly would pass the case unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const JsonError& e) {
      // The colon closes the path, so an error reported at "list[2]" cannot satisfy a case that
      // expects "list".
      EXPECT_NE(std::string(e.what()).find(std::string("JSON ") + c.path + ":"), std::string::npos) << e.what();
    }
  }
}

std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReaderTest, NestingIsCappedBeforeParsing) {
  // A feed document nests at most 64 deep.
  EXPECT_NO_THROW(JsonReader::Parse(Nested(64)));
  EXPECT_THROW(JsonReader::Parse(Nested(65)), JsonError);
  // Deep enough to overflow the stack of any recursive walk, and cheap to refuse.
  EXPECT_THROW(ReadSample(R"({"count":1,"junk":)" + Nested(1'000'000) + "}"), JsonError);
  EXPECT_THROW(ReadSample(std::string(1'000'000, '{')), JsonError);
  // Brackets inside strings are text, escaped quotes included.
  const std::string inString = R"({"label":"\")" + Nested(1000) + R"("})";
  const auto sample = ReadSample(inString);
  ASSERT_TRUE(sample.has_value());
  // One escaped quote plus 1000 opening and 1000 closing brackets.
  EXPECT_EQ(sample->label.size(), 2001u);
}

TEST(JsonReaderTest, DepthCountSkipsStringsAndStopsAtTheLimit) {
  EXPECT_EQ(JsonReader::NestingDepth(R"({"a":[{"b":"[[["}],"c":[]})", 100), 3u);
  // The string holds one escaped backslash, so the quote after it really closes the string and the
  // bracket counts. Reading that quote as escaped would give 0.
  EXPECT_EQ(JsonReader::NestingDepth(R"("\\" [)", 100), 1u);
  // Surplus closers leave the depth at 0 instead of taking it below, so the one opener still gives
  // 1.
  EXPECT_EQ(JsonReader::NestingDepth("]]]][", 100), 1u);
  // Counting ends one past the limit, at 11 for a limit of 10, which is enough to tell that the
  // text is too deep.
  EXPECT_EQ(JsonReader::NestingDepth(std::string(1000, '['), 10), 11u);
}

}  // namespace
}  // namespace bm::net::test
