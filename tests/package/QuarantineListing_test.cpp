/*
 * Checks the two forms of the quarantine listing: a tab-separated table with one escaped line per
 * record, and a JSON array. Split and Unescape read the table back as a script would. Split cuts
 * on newlines and then on tabs, and Unescape restores each field. Each test then compares what
 * comes back with the records built by Record. The JSON tests parse the output and compare it
 * field by field, including path bytes that are not UTF-8.
 */
#include "QuarantineListing.h"

#include "app/TargetListing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace grendix {
namespace {

// Reads a field back as a script would: \\, \t, \r and \n stand for their bytes.
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // A byte other than a backslash is copied as it is. So is a lone backslash at the very end,
    // which has nothing after it to escape.
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    const char next = field[++i];
    // Only t, r and n are translated. Any other escaped byte stands for itself, so a doubled
    // backslash gives one backslash and "\\t" read as two escapes stays a backslash followed by
    // "t".
    out += next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : next;
  }
  return out;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  // Starting with one empty part means text without a separator gives one field and empty text
  // gives {""}. Two separators in a row give an empty field, which the six-field count depends on.
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

TQuarantineRecord Record(std::string id, std::string path, std::string name) {
  TQuarantineRecord record;
  record.Id = std::move(id);
  record.Path = std::move(path);
  record.DisplayName = std::move(name);
  // Place is built from the ID, so two records with different IDs also differ in their place
  // field.
  record.Place = "/q/" + record.Id + "/object";
  record.Time = 1797166621;  // 2026-12-13T12:57:01Z
  record.Size = 4096;
  return record;
}

TEST(QuarantineListing, EscapesTheSeparatorsAndTheEscape) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/ann/plain", "/home/ann/plain"},
      {"a\tb", "a\\tb"},
      {"line\nend\r\n", "line\\nend\\r\\n"},
      {"c:\\users\\t", "c:\\\\users\\\\t"},  // a backslash before "t" stays a backslash
      {"\\\t", "\\\\\\t"},
      {"%09 stays", "%09 stays"},
      {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
  };
  // Each case is checked both ways: the escaped form must match exactly, and unescaping it must
  // give back the input. This shows that NUL bytes and percent signs pass through unchanged.
  for (const auto& [field, escaped] : cases) {
    SCOPED_TRACE(escaped);
    EXPECT_EQ(EscapeField(field), escaped);
    EXPECT_EQ(Unescape(EscapeField(field)), field);
  }
}

TEST(QuarantineListing, EveryRecordIsOneLineOfSixFields) {
  const std::vector<TQuarantineRecord> records = {
      Record("20261213-125701-1", "/home/ann/tab\there/new\nline", "Foo\\Bar\r"),
      Record("20261213-125701-2", "/home/ann/plain", "Plain"),
  };
  const std::string table = QuarantineTable(records);
  ASSERT_EQ(table.back(), '\n');
  // The final newline is dropped first so Split does not add an empty last line, which would make
  // the line count one more than the record count.
  const std::vector<std::string> lines = Split(table.substr(0, table.size() - 1), '\n');
  ASSERT_EQ(lines.size(), records.size()) << table;
  for (size_t i = 0; i < records.size(); ++i) {
    std::vector<std::string> fields = Split(lines[i], '\t');
    ASSERT_EQ(fields.size(), 6u) << lines[i];
    for (std::string& field : fields) field = Unescape(field);
    // Record leaves State at its default, which the JSON test shows as "complete". Size 4096 comes
    // out as the decimal text in the sixth field.
    EXPECT_EQ(fields, (std::vector<std::string>{records[i].Id, records[i].State, records[i].Place,
                                                records[i].Path, records[i].DisplayName, "4096"}));
  }
  // An empty record list gives no text at all, not a lone newline.
  EXPECT_EQ(QuarantineTable({}), "");
}

TEST(QuarantineListing, JsonCarriesEveryFieldExactly) {
  const std::vector<TQuarantineRecord> records = {
      Record("20261213-125701-1", "/home/ann/tab\there/new\nline", "Fo\"o \xC3\x9C"),
      Record("20261213-125701-2", "/home/ann/plain", "Plain"),
  };
  const auto list = nlohmann::json::parse(QuarantineJson(records));
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], nlohmann::json({{"id", "20261213-125701-1"},
                                     {"state", "complete"},
                                     {"place", "/q/20261213-125701-1/object"},
                                     {"path", "/home/ann/tab\there/new\nline"},
                                     {"name", "Fo\"o \xC3\x9C"},
                                     {"time", "2026-12-13T12:57:01Z"},
                                     {"size", 4096}}));
  EXPECT_EQ(list[1]["path"], "/home/ann/plain");
  // The JSON form of an empty list is still a valid array, followed by a newline.
  EXPECT_EQ(QuarantineJson({}), "[]\n");
}

// A Linux path is any bytes; JSON text is UTF-8. The readable field gets U+FFFD and the exact
// bytes come beside it.
TEST(QuarantineListing, JsonKeepsBytesThatAreNotUtf8) {
  const std::string path = "/home/ann/caf\xE9/\xFF";
  const auto list = nlohmann::json::parse(QuarantineJson({Record("1", path, "ok")}));
  const auto& entry = list.at(0);
  // Each byte that is not valid UTF-8 becomes one U+FFFD in the readable field, while the valid
  // bytes around it are kept.
  EXPECT_EQ(entry["path"], "/home/ann/caf\xEF\xBF\xBD/\xEF\xBF\xBD");
  EXPECT_EQ(entry["path_hex"], "2f686f6d652f616e6e2f636166e92fff");
  // A _hex field appears only beside a field whose bytes are not UTF-8. The name "ok" and the
  // place built from ID "1" are plain ASCII, so they get none.
  EXPECT_FALSE(entry.contains("name_hex"));
  EXPECT_FALSE(entry.contains("place_hex"));
}

}  // namespace
}  // namespace grendix
