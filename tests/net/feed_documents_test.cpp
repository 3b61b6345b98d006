/*
 * Checks how the two feed documents turn from JSON text into structs, on the bundled files and on
 * texts written inline. Three outcomes are kept apart: a blank body gives no document, a readable
 * one gives a struct whose list may be absent, and a broken or wrongly typed one throws
 * net::JsonError. Unknown keys are passed over, and missing scalars fall back to 0 or an empty
 * string. The parsers are called directly, so no request is involved.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "net_test_support.hpp"
#include "platform/net/json_error.hpp"
#include "services/feed_documents.hpp"

namespace bm::services {
namespace {

using Ints = std::vector<std::int32_t>;

// The two parts are joined as plain text, so feedPath has to bring its own leading separator. A
// file that cannot be opened gives an empty string, which the parsers report as no document, and
// the caller's first ASSERT then fails.
std::string ReadBundled(std::string_view feedPath) {
  std::ifstream file(net::test::BundledFeeds().string() + std::string(feedPath));
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(CEListTest, BundledFeedHoldsTheTwoMilestoneLists) {
  const auto list = ParseCEList(ReadBundled(kCustomEventsFeedPath));
  // Two optionals are tested in turn: whether there was a document, then whether it had an Events
  // list. Both must hold before the list is dereferenced.
  ASSERT_TRUE(list && list->Events);
  ASSERT_EQ(list->Events->size(), 2u);
  EXPECT_EQ((*list->Events)[0], (customEvents{0, Ints{100, 150, 200, 300, 500, 1000}}));
  EXPECT_EQ((*list->Events)[1], (customEvents{1, Ints{2, 5, 10, 20, 35, 50, 70}}));
}

TEST(CEListTest, DocumentsReadAsWritten) {
  struct Case {
    const char* what;
    const char* text;
    CEList expected;
  };
  // Absent and empty are different results: a missing or null Values gives nullopt, while [] gives
  // a list of length 0. Keys match by exact case, so "Name":9 is ignored beside "name":4.
  const Case cases[] = {
      {"three lists kept in order",
       R"({"Events":[{"name":0,"Values":[5,10,20]},{"name":1,"Values":[3,6]},{"name":2,"Values":[9]}]})",
       CEList{std::vector<customEvents>{{0, Ints{5, 10, 20}}, {1, Ints{3, 6}}, {2, Ints{9}}}}},
      {"unknown keys at every level", R"({"v":2,"Events":[{"Name":9,"name":4,"Values":[1],"note":"x"}],"events":[]})",
       CEList{std::vector<customEvents>{{4, Ints{1}}}}},
      {"missing name reads 0", R"({"Events":[{"Values":[1,2]}]})", CEList{std::vector<customEvents>{{0, Ints{1, 2}}}}},
      {"missing Values is absent", R"({"Events":[{"name":1}]})", CEList{std::vector<customEvents>{{1, std::nullopt}}}},
      {"null Values is absent", R"({"Events":[{"name":1,"Values":null}]})",
       CEList{std::vector<customEvents>{{1, std::nullopt}}}},
      {"empty Values stays an empty list", R"({"Events":[{"name":0,"Values":[]}]})",
       CEList{std::vector<customEvents>{{0, Ints{}}}}},
      {"missing Events", R"({"Other":[]})", CEList{std::nullopt}},
      {"empty Events", R"({"Events":[]})", CEList{std::vector<customEvents>{}}},
      {"int32 limits", R"({"Events":[{"name":-2147483648,"Values":[2147483647,-1]}]})",
       CEList{std::vector<customEvents>{{INT32_MIN, Ints{INT32_MAX, -1}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto list = ParseCEList(c.text);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, c.expected);
  }
}

TEST(CEListTest, EmptyBodyIsNothing) { EXPECT_FALSE(ParseCEList("").has_value()); }

TEST(CEListTest, MalformedOrWronglyTypedDocumentsThrow) {
  // A single bad element rejects the whole document instead of being dropped. The two large
  // numbers lie one step outside the int32 range, next to the limits that the test above accepts.
  for (const char* text : {
           R"({"Events":[{"name":0,"Values":[5,10,20]})",  // unterminated
           R"({"Events":{"name":0}})",                     // object for array
           R"({"Events":[[1,2]]})",                        // array for object
           R"({"Events":[{"name":"0","Values":[1]}]})",    // text for integer
           R"({"Events":[{"name":0,"Values":[1,"2"]}]})", R"({"Events":[{"name":0,"Values":[1.5]}]})",
           R"({"Events":[{"name":0,"Values":5}]})",
           R"({"Events":[{"name":0,"Values":[2147483648]}]})",  // outside int32
           R"({"Events":[{"name":-2147483649}]})",
           R"([{"name":0,"Values":[1]}])",  // not an object at the top
       }) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ParseCEList(text), net::JsonError);
  }
}

TEST(CEListTest, DeepNestingFailsCleanly) {
  // The brackets are balanced and sit under an unknown key, so the depth alone must cause the
  // error, even in a part whose content is not wanted. Without a depth limit, a parser that
  // recurses per level could run out of stack here.
  const std::string deep = R"({"Events":[],"x":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
  EXPECT_THROW(ParseCEList(deep), net::JsonError);
  EXPECT_THROW(ParseCDData(std::string(200000, '{')), net::JsonError);
}

TEST(CDDataTest, BundledFeedHoldsTheThreshold) {
  const auto data = ParseCDData(ReadBundled(kCaptureGuardFeedPath));
  ASSERT_TRUE(data && data->CaptureDisabler);
  ASSERT_EQ(data->CaptureDisabler->size(), 1u);
  EXPECT_EQ(data->CaptureDisabler->front(), (captureDisabler{"unsecure", 80}));
}

TEST(CDDataTest, DocumentsReadAsWritten) {
  using Entries = std::vector<captureDisabler>;
  struct Case {
    const char* what;
    const char* text;
    CDData expected;
  };
  // In the case with differently cased keys, the lower-case list is ignored entirely and "value":3
  // does not count as Value, so the one entry reads as an empty name and 0.
  const Case cases[] = {
      {"entries in order", R"({"CaptureDisabler":[{"name":"a","Value":80},{"name":"b","Value":5}]})",
       CDData{Entries{{"a", 80}, {"b", 5}}}},
      {"missing Value reads 0", R"({"CaptureDisabler":[{"name":"a"}]})", CDData{Entries{{"a", 0}}}},
      {"missing name reads empty", R"({"CaptureDisabler":[{"Value":-4}]})", CDData{Entries{{"", -4}}}},
      {"unknown and differently cased keys",
       R"({"captureDisabler":[{"Value":1}],"CaptureDisabler":[{"value":3,"x":[]}]})", CDData{Entries{{"", 0}}}},
      {"missing CaptureDisabler", R"({})", CDData{std::nullopt}},
      {"empty CaptureDisabler", R"({"CaptureDisabler":[]})", CDData{Entries{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto data = ParseCDData(c.text);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(*data, c.expected);
  }
}

TEST(CDDataTest, EmptyBodyIsNothingAndBadDocumentsThrow) {
  // A body of white space counts as empty, not as malformed.
  EXPECT_FALSE(ParseCDData(" \n").has_value());
  // Value must be written as an integer: 80.0 is refused although it is a whole number, and
  // 3000000000 because it exceeds the int32 maximum of 2147483647.
  for (const char* text : {
           R"({"CaptureDisabler":[{"name":"a","Value":"80"}]})",
           R"({"CaptureDisabler":[{"name":"a","Value":80.0}]})",
           R"({"CaptureDisabler":[{"name":"a","Value":3000000000}]})",
           R"({"CaptureDisabler":[{"name":7,"Value":80}]})",
           R"({"CaptureDisabler":{"name":"a","Value":80}})",
           R"({"CaptureDisabler":[{"name":"a","Value":80}])",
       }) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ParseCDData(text), net::JsonError);
  }
}

}  // namespace
}  // namespace bm::services
