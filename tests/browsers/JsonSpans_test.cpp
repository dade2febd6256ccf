// The in-place JSON reader: it takes what a full parser takes and refuses the rest, finds items by
// their bytes and decodes strings as a parser would.
#include "browsers/JsonSpans.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace grendix {
namespace {

// Tests TJsonText, which checks JSON in place and hands out byte ranges instead of building a
// tree. It must accept and refuse exactly what nlohmann::json::accept does, name each refusal with
// a reason and a byte offset, and throw EJsonBound past the depth and size bounds. Items from
// ForEachItem and Members are checked by the bytes their ranges cover, and String and StringIs are
// checked against nlohmann's decoding. TJsonEdits is checked to apply edits by position and to
// refuse overlapping ones.
TEST(JsonSpans, TakesWhatAFullParserTakes) {
  const std::string texts[] = {
      "{}", " [ ] ", "0", "-0", "-0.5e+10", "1E-2", "123456789012345678901234567890", "true",
      "null", "\"\"", "\xEF\xBB\xBF{}", "{\"a\":[1,{\"b\":null}],\"a\":\"\\u00e9\\ud83d\\ude00\"}",
      "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF\"",
      "\"\\/\\b\\f\\n\\r\\t\"", "\t\r\n{\"x\" : 1 }\n",
      // Damaged.
      "", " ", "{", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "[1,]", "[1 2]", "{a:1}", "{'a':1}", "01",
      "1.", ".5", "-", "1e", "+1", "0x10", "tru", "nul", "True", "[]]", "{}{}", "{} x", "\"abc",
      "\"a\\x\"", "\"\\u12\"", "\"\\ud800\"", "\"\\udc00\"", "\"\\ud800\\u0041\"", "\"\x01\"",
      "\"\xC0\x80\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xE2\x82\"", "\"\x80\"",
      "\"\xFF\"", "// c\n{}", "\xEF\xBB{}", "[\"a\"\"b\"]", "{\"a\":1 \"b\":2}"};
  // The list spans numbers, literals, escapes, surrogate pairs, duplicate keys, leading zeros,
  // trailing commas, comments and raw bytes that are not valid UTF-8; every verdict must match
  // accept's.
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    bool taken = true;
    try {
      // Building the object is the whole check; it is never used afterwards.
      TJsonText json(text);
    } catch (const EGrendixError& error) {
      taken = false;
      EXPECT_NE(std::string(error.what()).find("not valid JSON: "), std::string::npos)
          << error.what();
    }
    EXPECT_EQ(taken, nlohmann::json::accept(text));
  }
  // A number beyond a double's range is JSON too, and kept as written; a full parser refuses it.
  EXPECT_NO_THROW(TJsonText("[1e999,-1e999]"));
}

TEST(JsonSpans, DamageIsNamedWithItsPlace) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"a":1,})", "expected a key in quotes but found '}' at byte 7"},
      {R"([1 2])", "expected ',' or ']' but found '2' at byte 3"},
      {R"({"a":"b)", "the text ends inside a string at byte 5"},
      {R"({"a":[1)", "the text ends inside an array at byte 7"},
      {"{\"a\":\"\\ud800\"}", "high surrogate with no low one at byte 6"},
      {"{\"a\":\"\\udc00\"}", "lone low surrogate at byte 6"},
      // A full parser may stop at a NUL; what follows the value is checked all the same.
      {std::string("[1]\0x", 5), "more after the JSON value: byte 0x00 at byte 3"},
      {"{\"a\":\"\xC3(\"}", "invalid UTF-8 at byte 6"},
      {"{} []", "more after the JSON value: '[' at byte 3"},
  };
  // Offsets count from zero: in {"a":1,} the '}' standing where a key should be is byte 7, an
  // unclosed string is reported at its opening quote (byte 5), and an unclosed array is reported
  // at the end of the text (byte 7).
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(text);
    try {
      TJsonText json(text);
      ADD_FAILURE() << "taken";
    } catch (const EGrendixError& error) {
      EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
    }
  }
}

TEST(JsonSpans, BoundsOnNestingAndSize) {
  const auto nested = [](size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  EXPECT_NO_THROW(TJsonText(nested(MaxJsonDepth)));
  // Depth counts containers open at one time: MaxJsonDepth levels pass, and one more throws
  // EJsonBound.
  EXPECT_THROW(TJsonText(nested(MaxJsonDepth + 1)), EJsonBound);
  // Objects and arrays count alike; closed ones no longer count.
  std::string mixed;
  for (size_t i = 0; i < MaxJsonDepth / 2; ++i) mixed += "{\"a\":[";
  std::string closed;
  for (size_t i = 0; i < MaxJsonDepth / 2; ++i) closed += "]}";
  EXPECT_NO_THROW(TJsonText(mixed + "1" + closed));
  // MaxJsonDepth/2 pairs of object and array reach exactly the bound, so one outer '[' goes over,
  // while two siblings of MaxJsonDepth-1 levels inside one array stay at the bound.
  EXPECT_THROW(TJsonText("[" + mixed + "1" + closed + "]"), EJsonBound);
  EXPECT_NO_THROW(TJsonText("[" + nested(MaxJsonDepth - 1) + "," + nested(MaxJsonDepth - 1) + "]"));
  try {
    TJsonText json(nested(200000));
    ADD_FAILURE() << "taken";
  } catch (const EJsonBound& error) {
    // The exact message shows the bound as 512 levels.
    EXPECT_STREQ(error.what(), "nested deeper than 512 levels");
  }
  // Too deep and damaged: the depth is what is met first.
  EXPECT_THROW(TJsonText(std::string(200000, '[')), EJsonBound);
  // Text made only of spaces is also damaged, yet one byte over MaxJsonBytes throws the bound, so
  // size is checked before any damage is found.
  EXPECT_THROW(TJsonText(std::string(MaxJsonBytes + 1, ' ')), EJsonBound);
}

TEST(JsonSpans, ItemsByTheirBytes) {
  const std::string text = "{ \"a\" : [ 1 , \"x]\" ,{\"b\":\"}\"} ] ,\"c\":-2.5e3,\"d\":{}}";
  const TJsonText json(text);
  std::vector<std::string> keys, values;
  // Key and Value are [Begin, End) offsets: keys include their quotes, and the value of a runs
  // from '[' to ']' with its inner spacing, past the ']' and '}' inside strings.
  json.ForEachItem(json.Root(), [&](const TJsonItem& item) {
    keys.emplace_back(text.substr(item.Key.Begin, item.Key.End - item.Key.Begin));
    values.emplace_back(text.substr(item.Value.Begin, item.Value.End - item.Value.Begin));
  });
  EXPECT_EQ(keys, (std::vector<std::string>{"\"a\"", "\"c\"", "\"d\""}));
  EXPECT_EQ(values, (std::vector<std::string>{"[ 1 , \"x]\" ,{\"b\":\"}\"} ]", "-2.5e3", "{}"}));
  std::vector<std::string> elements;
  // In array elements the key range is empty, and item.Begin() gives the element's first byte.
  json.ForEachItem(json.Members(json.Root(), "a").at(0), [&](const TJsonItem& item) {
    EXPECT_EQ(item.Key.Begin, item.Key.End);
    elements.emplace_back(text.substr(item.Begin(), item.Value.End - item.Begin()));
  });
  EXPECT_EQ(elements, (std::vector<std::string>{"1", "\"x]\"", "{\"b\":\"}\"}"}));
}

TEST(JsonSpans, StringsDecodeAndQuoteAsAParserHasThem) {
  const std::string texts[] = {R"("plain")",
                               R"("\u0061\u00E9\u20ac\ud83d\ude00")",
                               R"("\"\\\/\b\f\n\r\t")",
                               R"("a\u0000b")",
                               "\"\xC3\xA9 raw\"",
                               R"("\u001f\u007f")"};
  // String must equal nlohmann's decoding, escaped NUL included; StringIs compares against that
  // decoded value, so an extra character fails, and JsonQuoted output must parse back unchanged.
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const TJsonText json(text);
    const std::string decoded = json.String(json.Root());
    EXPECT_EQ(decoded, nlohmann::json::parse(text).get<std::string>());
    EXPECT_TRUE(json.StringIs(json.Root(), decoded));
    EXPECT_FALSE(json.StringIs(json.Root(), decoded + "x"));
    const std::string quoted = JsonQuoted(decoded);
    EXPECT_EQ(nlohmann::json::parse(quoted).get<std::string>(), decoded) << quoted;
  }
  EXPECT_EQ(JsonQuoted("a\"b\\c\n\x01"), R"("a\"b\\c\n\u0001")");
}

TEST(JsonSpans, EditsApplyInOrderOfPlace) {
  TJsonEdits edits;
  edits.Replace({6, 7}, "X");
  edits.Remove({0, 2});
  // The edits were added out of order but apply by position: removing [0,2) and replacing [6,7)
  // with X turns abcdefghi into cdefXhi.
  EXPECT_EQ(edits.AppliedTo("abcdefghi"), "cdefXhi");
  edits.Remove({1, 3});
  // [1,3) overlaps [0,2), so AppliedTo throws std::logic_error instead of guessing an order.
  EXPECT_THROW(edits.AppliedTo("abcdefghi"), std::logic_error);
}

}  // namespace
}  // namespace grendix
