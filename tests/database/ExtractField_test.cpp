/*
 * Tests ExtractField, which returns a field only when a separator closes it. It also tests how the
 * display name and template of a database line are read with it and TTextList::Name.
 */
#include "database/ExtractField.h"
#include "core/TextList.h"

#include <gtest/gtest.h>

namespace grendix {
namespace {

struct TFieldCase {
  std::string Text;
  int32_t Index;
  std::string Separator;
  std::string Field;
};

// In "a;b;c" field 2 is "" because nothing follows "c". A separator that never occurs, such as
// ";;" or "", gives "" for every index. Only ASCII letters match regardless of case.
TEST(ExtractField, TakesOnlyClosedFields) {
  const TFieldCase cases[] = {
      {"a;b;c", 0, ";", "a"},
      {"a;b;c", 1, ";", "b"},
      {"a;b;c", 2, ";", ""},  // the last field is never closed
      {"a;b;c", 3, ";", ""},
      {"a;b;c", -1, ";", ""},
      {";x;", 1, ";", "x"},
      {";x;", 0, ";", ""},
      {"xAyaz", 1, "a", "y"},  // case does not matter
      {"xayAz", 1, "A", "y"},
      {"a;b;c", 1, ";;", ""},
      {"a;b;c", 1, "", ""},
      {"", 0, ";", ""},
      {"a;;b;", 1, ";", ""},
      {"a;;b;", 2, ";", "b"},
      {"\xC4;\xE4;", 1, ";", "\xE4"},
      {"x\xC4y\xE4z", 1, "\xE4", ""},  // only A to Z fold: these bytes are different separators
  };
  for (const TFieldCase& c : cases)
    EXPECT_EQ(ExtractField(c.Text, c.Index, c.Separator), c.Field)
        << '"' << c.Text << "\" index " << c.Index << " separator \"" << c.Separator << '"';
}

TEST(ExtractField, ReadsTemplateAndDisplayNameOfADatabaseLine) {
  TTextList lines;
  lines.SetText(
      "%%localappdatafolder%%\\QuorrelBar=;Quorrel Search Bar;\r\n"
      "%%localappdatafolder%%\\QuorrelBar=;Quorrel Search Bar\r\n"
      "no equals sign;Name;\r\n"
      "C:\\A=ignored;Name;ignored;too\r\n");
  EXPECT_EQ(lines.Name(0), "%%localappdatafolder%%\\QuorrelBar");
  EXPECT_EQ(ExtractField(lines[0], 1, ";"), "Quorrel Search Bar");
  EXPECT_EQ(ExtractField(lines[1], 1, ";"), "");
  EXPECT_EQ(lines.Name(2), "");
  EXPECT_EQ(ExtractField(lines[2], 1, ";"), "Name");
  EXPECT_EQ(lines.Name(3), "C:\\A");
  EXPECT_EQ(ExtractField(lines[3], 1, ";"), "Name");
}

}  // namespace
}  // namespace grendix
