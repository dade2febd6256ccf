/*
 * Checks the text form of a quarantine record: formatting then parsing gives back an equal record
 * for awkward values, the written text matches a fixed layout, text without the later keys reads
 * as a complete entry, and each kind of damaged text is refused with its own message.
 */
#include "quarantine/QuarantineRecord.h"
#include "core/Errors.h"

#include <gtest/gtest.h>

namespace grendix {
namespace {

TEST(QuarantineRecord, KeepsAnyPathAndNameThroughTheFile) {
  // The values mix line breaks, tabs, "=", ";" and "%", UTF-8 and raw bytes, an embedded NUL
  // (hence the explicit length of 11), an empty name and the largest size, each of which must
  // survive the round trip.
  const TQuarantineRecord records[] = {
      {"20141213-120000-1", "/home/ann/.config/foo", "Foo Toolbar", 1418472000, 4096},
      {"x", "/a=b;c/100% sure/\r\nnext line\t", "", 0, 0},
      {"y", "/caf\xC3\xA9/ trailing ", "name=with;separators%41", 4102444799, UINT64_MAX},
      {"z", std::string("/nul\0byte\x7F", 11), "%%appdatafolder%%", 86400, 1},
      {"w", "/m/foo", "Foo", 1, 2, "moving", "copy", "/m/.grendix-quarantine-0/w/100%\nobject"},
      {"v", "/p/Preferences", "Foo", 1, 2, "changing", "", "", std::nullopt, std::nullopt, "file",
       "2026-12-13T12:57:01Z-4711", "2026-12-13T12:57:01Z-4711/3", "5f1c%\n"},
  };
  for (const TQuarantineRecord& record : records) {
    std::string text = FormatQuarantineRecord(record);
    // Six keys are always written and each optional one only when set; for the record "w", with a
    // Step and a Place, that gives 6 + 1 + 1 = 8 lines.
    const long fields = 6 + !record.Step.empty() + !record.Place.empty() +
                        (record.Kind != "folder") + !record.Batch.empty() + !record.Group.empty() +
                        !record.After.empty();
    // Only line ends may hold a newline, so one count too many means a newline inside a value went
    // out unescaped.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), fields) << "one line per field: " << text;
    EXPECT_EQ(ParseQuarantineRecord(text), record) << text;
  }
}

TEST(QuarantineRecord, WritesTheDocumentedLines) {
  // "%" becomes %25 and the newline %0A, each line ends in CR LF, and the Time number is written
  // as a UTC time ending in Z.
  EXPECT_EQ(FormatQuarantineRecord({"20141213-120000-1", "/a/100%\nx", "Foo", 1418472000, 42}),
            "Id=20141213-120000-1\r\nPath=/a/100%25%0Ax\r\nName=Foo\r\n"
            "Time=2014-12-13T12:00:00Z\r\nSize=42\r\nState=complete\r\n");
}

TEST(QuarantineRecord, OlderRecordsAreCompleteAndLieBesideTheirRecord) {
  TQuarantineRecord record =
      ParseQuarantineRecord("Id=a\r\nPath=/p\r\nName=n\r\nTime=2014-12-13T12:00:00Z\r\nSize=1\r\n");
  EXPECT_EQ(record.State, "complete");
  EXPECT_EQ(record.Step, "");
  EXPECT_EQ(record.Place, "");
}

TEST(QuarantineRecord, RefusesDamagedText) {
  const std::string good = "Id=a\r\nPath=/p\r\nName=n\r\nTime=2014-12-13T12:00:00Z\r\nSize=1\r\n";
  // An unknown key is passed over rather than refused.
  EXPECT_NO_THROW(ParseQuarantineRecord(good + "Later=ignored\r\n"));
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"Id\" missing"},
      {"Id=a\r\nPath=/p\r\nName=n\r\nTime=2014-12-13T12:00:00Z\r\n", "\"Size\" missing"},
      {good + "Path=/other\r\n", "\"Path\" given twice"},
      {good + "garbage\r\n", "line without \"=\": \"garbage\""},
      {"Id=a\r\nPath=/p%2\r\nName=n\r\nTime=2014-12-13T12:00:00Z\r\nSize=1\r\n",
       "bad escape in \"/p%2\""},
      {"Id=a\r\nPath=/p%zz\r\nName=n\r\nTime=2014-12-13T12:00:00Z\r\nSize=1\r\n",
       "bad escape in \"/p%zz\""},
      {"Id=a\r\nPath=/p\r\nName=n\r\nTime=2014-12-13 12:00:00\r\nSize=1\r\n",
       "bad time \"2014-12-13 12:00:00\""},
      {"Id=a\r\nPath=/p\r\nName=n\r\nTime=2014-12-13T12:00:00Z\r\nSize=-1\r\n", "bad size \"-1\""},
      {"Id=a\r\nPath=/p\r\nName=n\r\nTime=2014-12-13T12:00:00Z\r\nSize=12kB\r\n",
       "bad size \"12kB\""},
      {good + "State=half\r\n", "unknown state \"half\""},
      {good + "Kind=link\r\n", "unknown kind \"link\""},
  };
  for (const auto& [text, problem] : cases) {
    try {
      ParseQuarantineRecord(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const EGrendixError& error) {
      EXPECT_EQ(std::string(error.what()), "Damaged quarantine record: " + problem);
    }
  }
}

}  // namespace
}  // namespace grendix
