/*
 * Tests TTextList and TLineSplitter. It covers how text splits into lines at CR, LF and CRLF and
 * stops at a NUL, and that splitting in pieces gives the same lines. It also checks line names,
 * CRLF output and whole-file saving through SaveToFile and WriteFileAtomically.
 */
#include "core/TextList.h"
#include "core/AtomicFile.h"
#include "core/Errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace grendix {
namespace {

using Lines = std::vector<std::string>;

struct SplitCase {
  std::string text;
  Lines lines;
};

class TextListSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(TextListSplit, SplitsAtEveryKindOfLineEnd) {
  TTextList list;
  list.Add("previous content is replaced");
  // SetText must replace the earlier line, not append to it.
  list.SetText(GetParam().text);
  EXPECT_EQ(list.Lines(), GetParam().lines);
}

// A text handed over in pieces splits as it does whole, wherever the pieces are cut: into two
// at every position, and one byte at a time.
TEST_P(TextListSplit, GivesTheSameLinesFedInPieces) {
  const std::string& text = GetParam().text;
  // Cuts run from 0 to the full size, so each end gets an empty piece. A cut can also fall between
  // a CR and its LF, which must still count as one line end.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    TTextList list;
    TLineSplitter splitter;
    splitter.Feed(std::string_view(text).substr(0, cut));
    splitter.Feed(std::string_view(text).substr(cut));
    // Count is read before Finish, so it already includes a last line that has no line end.
    EXPECT_EQ(splitter.Count(), GetParam().lines.size());
    splitter.Finish(list);
    EXPECT_EQ(list.Lines(), GetParam().lines);
  }
  TTextList list;
  TLineSplitter splitter;
  for (char c : text) splitter.Feed(std::string_view(&c, 1));
  splitter.Finish(list);
  EXPECT_EQ(list.Lines(), GetParam().lines);
}

// A line end at the very end adds no empty line, and a CR before CRLF ends an empty line. A NUL
// ends the text and drops everything after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextListSplit,
    testing::Values(
        SplitCase{"", {}}, SplitCase{"a", {"a"}}, SplitCase{"a\r\nb\r\n", {"a", "b"}},
        SplitCase{"a\r\nb", {"a", "b"}}, SplitCase{"a\nb\rc\r\n", {"a", "b", "c"}},
        SplitCase{"a\r\r\nb", {"a", "", "b"}}, SplitCase{"\r\n", {""}}, SplitCase{"\n\n", {"", ""}},
        SplitCase{" a \t\r\n", {" a \t"}}, SplitCase{std::string("a\r\nb\0c\r\nd", 10), {"a", "b"}},
        SplitCase{std::string("\0a", 2), {}}, SplitCase{"a\r", {"a"}},
        SplitCase{"ab\r\ncd\r\r\n\nef", {"ab", "cd", "", "", "ef"}},
        SplitCase{std::string("ab\rc\0\nd", 8), {"ab", "c"}},
        // Bytes that are CR or LF but for the high bit, and controls below CR, in
        // lines long enough to be searched eight bytes at a time.
        SplitCase{
            "\x8d\x8a\x80\xff\t\x0b\x0c abcdefgh\r\nijklmnopqrstuvw\x01xyz\nq\xe2\x82\xac",
            {"\x8d\x8a\x80\xff\t\x0b\x0c abcdefgh", "ijklmnopqrstuvw\x01xyz", "q\xe2\x82\xac"}}));

TEST(TextList, NameIsTextBeforeFirstEquals) {
  TTextList list;
  // A line with no equals sign and a line that starts with one both give an empty name; only the
  // first equals sign counts.
  list.SetText("path=;Name;\nno equals\n=x=y\n");
  EXPECT_EQ(list.Name(0), "path");
  EXPECT_EQ(list.Name(1), "");
  EXPECT_EQ(list.Name(2), "");
}

TEST(TextList, TextEndsEveryLineWithCrLfAndDeleteRemovesOneLine) {
  TTextList list;
  list.Add("one");
  list.Add("");
  list.Add("three");
  EXPECT_EQ(list.Text(), "one\r\n\r\nthree\r\n");
  // Delete(1) removes just the empty line; an index past the end throws std::out_of_range and
  // keeps both lines.
  list.Delete(1);
  EXPECT_EQ(list.Text(), "one\r\nthree\r\n");
  EXPECT_THROW(list.Delete(5), std::out_of_range);
  EXPECT_EQ(list.Count(), 2);
}

class AtomicFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each process and test gets its own folder, cleared first so a leftover from an earlier run
    // cannot change the entry counts.
    dir = std::filesystem::temp_directory_path() /
          ("grendix-core-" + std::to_string(::getpid()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir;
};

TEST_F(AtomicFileTest, ReplacesTheWholeFileAndLeavesNoTemporary) {
  std::string path = (dir / "log.txt").string();
  TTextList list;
  list.Add("a");
  list.SaveToFile(path);
  list.Add("b");
  list.SaveToFile(path);
  EXPECT_EQ(Read(path), "a\r\nb\r\n");
  // Exactly one entry means no temporary file was left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(AtomicFileTest, FailureNamesThePathAndKeepsTheOldFile) {
  // A folder stands where the file should go: the rename fails after the temporary was written.
  std::filesystem::create_directory(dir / "occupied");
  std::string occupied = (dir / "occupied").string();
  try {
    WriteFileAtomically(occupied, "new");
    FAIL() << "expected EFCreateError";
  } catch (const EFCreateError& e) {
    // Here what() ends at the path, with no reason text.
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + occupied);
  }
  // The folder that blocked the rename is still there, and the temporary is gone.
  EXPECT_TRUE(std::filesystem::is_directory(occupied));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

  std::string missingFolder = (dir / "missing" / "log.txt").string();
  EXPECT_THROW(WriteFileAtomically(missingFolder, "x"), EFCreateError);
}

TEST_F(AtomicFileTest, ModeIsApplied) {
  std::string path = (dir / "secret.key").string();
  WriteFileAtomically(path, "k", 0600);
  // Masking with perms::all keeps only the nine read, write and execute bits, which must equal
  // 0600.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
}  // namespace grendix
