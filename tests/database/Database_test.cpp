#include "database/Database.h"
#include "Bzip2Fixture.h"
#include "core/Errors.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace grendix {
namespace {

using test::Bzip2;
using test::TTempFolder;

std::string Scramble(std::string bytes, CipherKey key = GrendixCipherKey) {
  auto size = static_cast<uint32_t>(bytes.size());
  EncryptBuffer(bytes.data(), size, bytes.data(), size, key);
  return bytes;
}

using test::ReadFile;

TTextList Stale() {
  TTextList lines;
  lines.Add("stale line");
  return lines;
}

struct TLinesCase {
  const char* Name;
  std::string Text;
  std::vector<std::string> Lines;
};

TEST(LoadDatabase, SplitsTheTextIntoLines) {
  const TLinesCase cases[] = {
      {"CR LF after every line", "a=;A;\r\nb=;B;\r\n", {"a=;A;", "b=;B;"}},
      {"no final line end", "a=;A;\r\nb=;B;", {"a=;A;", "b=;B;"}},
      {"empty line kept", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"CR CR LF is one empty line", "a\r\r\nb", {"a", "", "b"}},
      {"lone LF and lone CR end lines", "a\nb\rc", {"a", "b", "c"}},
      {"NUL ends the text", std::string("a\r\nb\0c\r\nd\r\n", 11), {"a", "b"}},
      {"not trimmed", " x \r\n\t\r\n", {" x ", "\t"}},
      {"byte-order mark stays in the first line",
       "\xEF\xBB\xBF"
       "a\r\n",
       {"\xEF\xBB\xBF"
        "a"}},
      {"empty text", "", {}},
  };
  TTempFolder folder;
  for (const TLinesCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTextList lines = Stale();
    LoadDatabase(folder.Write("tbdb.dat", Scramble(Bzip2(c.Text))), lines);
    EXPECT_EQ(lines.Lines(), c.Lines);
  }
}

// The decompressor hands the text over in pieces of 65,536 bytes: a line end or a NUL on either
// side of a cut counts as it does anywhere else.
TEST(LoadDatabase, LinesAcrossTheDecompressorsPiecesAreWhole) {
  for (size_t at : {65534u, 65535u, 65536u, 131071u}) {
    SCOPED_TRACE(at);
    const std::string first(at, 'a');
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {first + "\r\nb\r\n", {first, "b"}},
        {first + "\r\r\nb", {first, "", "b"}},
        {first + "\n\nb", {first, "", "b"}},
        {first + std::string("\r\0b\r\n", 5), {first}},
        {first + std::string("\0b\r\n", 4), {first}},
    };
    for (const auto& [text, expected] : cases) {
      TTextList lines = Stale();
      LoadDatabaseBytes(Scramble(Bzip2(text)), lines);
      EXPECT_EQ(lines.Lines(), expected);
    }
  }
}

// Every line costs the list a few dozen bytes, so a few hundred bytes of line ends would need
// gigabytes as lines: past the bound on lines the load fails like a corrupt stream. Lines after
// a NUL are no part of the text and do not count.
TEST(LoadDatabase, MoreLinesThanTheBoundFail) {
  const struct {
    const char* Name;
    std::string Text;
    size_t Lines;
  } cases[] = {
      {"at the bound", "a\r\nb\r\nc\r\n", 3},
      {"unterminated last line past the bound", "a\r\nb\r\nc\r\nd", 0},
      {"one line end past the bound", "a\r\nb\r\nc\r\n\r\n", 0},
      {"line ends only", std::string(100000, '\n'), 0},
      {"lines after a NUL", "a\r\nb\r\nc\r\n" + std::string(1, '\0') + std::string(100000, '\n'),
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTextList lines = Stale();
    LoadDatabaseBytes(Scramble(Bzip2(c.Text)), lines, 3);
    EXPECT_EQ(lines.Count(), static_cast<int>(c.Lines));
  }
}

TEST(LoadDatabase, EmptyFileGivesNoLines) {
  TTempFolder folder;
  TTextList lines = Stale();
  EXPECT_NO_THROW(LoadDatabase(folder.Write("tbdb.dat", ""), lines));
  EXPECT_EQ(lines.Count(), 0);
}

// A file that does not decompress loads silently; the lines then come from where
// decompression stopped reading, which for a small file is its end.
TEST(LoadDatabase, SwallowsDecompressionFailures) {
  const std::string stream = Bzip2("a=;A;\r\n");
  CipherKey other = GrendixCipherKey;
  other.Increment ^= 1;
  const std::pair<const char*, std::string> files[] = {
      {"plain text", "a=;A;\r\n"},
      {"bzip2 not scrambled", stream},
      {"scrambled with another key", Scramble(stream, other)},
      {"bytes after the stream", Scramble(stream + "x=;X;\r\n")},
  };
  TTempFolder folder;
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    TTextList lines = Stale();
    EXPECT_NO_THROW(LoadDatabase(folder.Write("tbdb.dat", bytes), lines));
    EXPECT_EQ(lines.Count(), 0);
  }
}

TEST(LoadDatabase, AfterAFailureLoadsFromWhereDecompressionStopped) {
  // Text that is scrambled but never compressed: decompression reads one chunk and gives up.
  std::string text;
  for (int i = 0; text.size() < 100000; ++i) text += "line " + std::to_string(i) + "\r\n";
  TTextList expected;
  expected.SetText(std::string_view(text).substr(65536));
  TTempFolder folder;
  TTextList lines;
  LoadDatabase(folder.Write("tbdb.dat", Scramble(text)), lines);
  EXPECT_EQ(lines.Lines(), expected.Lines());
  EXPECT_GT(lines.Count(), 0);
}

TEST(LoadDatabase, OpenFailurePassesOutAndKeepsTheLines) {
  TTempFolder folder;
  for (const std::string& path : {folder / "missing.dat", folder.Path()}) {
    TTextList lines = Stale();
    try {
      LoadDatabase(path, lines);
      ADD_FAILURE() << "no error for " << path;
    } catch (const EFOpenError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot open file " + path);
    }
    EXPECT_EQ(lines.Lines(), Stale().Lines());
  }
}

TEST(PackDatabase, LoadsBackAndIsNotPlainBzip2) {
  TTextList source;
  source.SetText("%%af%%\\Foo=;Foo;\r\n\r\n[win32root]\\Bar=x;Bar;y\r\n");
  std::string packed = PackDatabase(source);
  EXPECT_NE(packed.substr(0, 3), "BZh");
  TTextList lines;
  LoadDatabaseBytes(packed, lines);
  EXPECT_EQ(lines.Lines(), source.Lines());
  EXPECT_EQ(UnpackDatabase(packed), source.Text());
}

// The loader must read what the bzip2 command writes, and the command must read what the
// packer writes.
TEST(LoadDatabase, AgreesWithTheBzip2Command) {
  TTempFolder folder;
  std::string text = test::RandomLines(200000, 9);
  std::string textPath = folder.Write("signatures.txt", text);
  ASSERT_EQ(std::system(("bzip2 -c '" + textPath + "' > '" + folder / "s.bz2" + "'").c_str()), 0);
  TTextList lines;
  LoadDatabase(folder.Write("tbdb.dat", Scramble(ReadFile(folder / "s.bz2"))), lines);
  TTextList expected;
  expected.SetText(text);
  EXPECT_EQ(lines.Lines(), expected.Lines());

  std::string packed = PackDatabase(expected);
  auto size = static_cast<uint32_t>(packed.size());
  DecryptBuffer(packed.data(), size, packed.data(), size, GrendixCipherKey);
  folder.Write("packed.bz2", packed);
  ASSERT_EQ(
      std::system(
          ("bzip2 -dc '" + folder / "packed.bz2" + "' > '" + folder / "out.txt" + "'").c_str()),
      0);
  EXPECT_EQ(ReadFile(folder / "out.txt"), text);
}

}  // namespace
}  // namespace grendix
