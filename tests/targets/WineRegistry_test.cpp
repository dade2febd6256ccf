/*
 * Checks TWineRegistry, which reads the text of a registry file into a tree of keys holding typed
 * values. Parse takes the whole text and refuses it without the version 2 header. It goes on past
 * lines it cannot read, counting them in SkippedLines, and past keys nested beyond MaxKeyDepth,
 * counting those in SkippedDeepKeys. Key paths and value names match without regard to case, and
 * Load checks the file itself before parsing.
 */
#include "targets/WineRegistry.h"

#include "core/Errors.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

namespace grendix {
namespace {

// The smallest accepted start of a file; its #arch line is what Options reports in the tree test.
const std::string Header =
    "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";

struct TValueCase {
  const char* What;
  std::string Lines;  // below [Key]
  std::string Name;
  uint32_t Type;
  std::string Data;
};

TEST(WineRegistry, ReadsEveryValueForm) {
  // \x takes up to four hex digits as one UTF-16 unit, so \x41\x4g gives 'A', byte 04 and 'g';
  // with no digit the x stays, \101 is octal 'A', and a surrogate pair becomes one four-byte UTF-8
  // character. dword:0000012a is stored as the little-endian bytes 2a 01 00 00, and a trailing
  // backslash continues hex bytes on the next line. hex(2) bytes are UTF-16 text turned into UTF-8
  // along with its NUL, and "a" replaces "A" because names ignore case.
  const TValueCase cases[] = {
      {"plain", "\"A\"=\"text\"", "A", rvString, "text"},
      {"escapes", R"("A"="C:\\Program Files\\\"x\"")", "A", rvString, "C:\\Program Files\\\"x\""},
      {"C escapes", R"("A"="a\tb\nc")", "A", rvString, "a\tb\nc"},
      {"hex unit", R"("A"="Zo\x00eb")", "A", rvString, "Zo\u00eb"},
      {"surrogate pair", R"("A"="\xd83c\xdf0e!")", "A", rvString, "\U0001F30E!"},
      {"short hex", R"("A"="\x41\x4g")", "A", rvString, "A\x04g"},
      {"no hex digit", R"("A"="\xz")", "A", rvString, "xz"},
      {"octal", R"("A"="\101\0")", "A", rvString, std::string("A\0", 2)},
      {"raw utf-8", "\"A\"=\"Zo\xc3\xab\"", "A", rvString, "Zo\u00eb"},
      {"escaped name", R"("A \"q\" \\"="v")", "A \"q\" \\", rvString, "v"},
      {"default", "@=\"def\"", "", rvString, "def"},
      {"expandable", R"("A"=str(2):"%USERPROFILE%\\x")", "A", rvExpandString, "%USERPROFILE%\\x"},
      {"multi", R"("A"=str(7):"a\0b\0")", "A", rvMultiString, std::string("a\0b\0", 4)},
      {"dword", "\"A\"=dword:0000012a", "A", rvDword, std::string("\x2a\x01\0\0", 4)},
      {"binary", "\"A\"=hex:01,ff, 7a", "A", rvBinary, "\x01\xff\x7a"},
      {"continued", "\"A\"=hex:01,02,\\\n  03,04", "A", rvBinary, "\x01\x02\x03\x04"},
      {"utf-16 text", "\"A\"=hex(2):25,00,41,00,\\\n  25,00,00,00", "A", rvExpandString,
       std::string("%A%\0", 4)},
      {"later wins", "\"A\"=\"one\"\n\"a\"=\"two\"", "A", rvString, "two"},
  };
  for (const TValueCase& c : cases) {
    // The file doubles each backslash in a key path, while lookups take single ones; the number
    // after the key and the #time line must pass without counting a skipped line.
    TWineRegistry registry =
        TWineRegistry::Parse(Header + "[Software\\\\Test] 1797174316\n#time=1d\n" + c.Lines + "\n");
    const TWineRegistry::TValue* value = registry.Value("Software\\Test", c.Name);
    ASSERT_NE(value, nullptr) << c.What;
    EXPECT_EQ(value->Type, c.Type) << c.What;
    EXPECT_EQ(value->Data, c.Data) << c.What;
    EXPECT_EQ(registry.SkippedLines(), 0u) << c.What;
  }
}

TEST(WineRegistry, GivesTextOnlyForStringValuesUpToTheirFirstNul) {
  TWineRegistry registry = TWineRegistry::Parse(Header + R"([Software\\Test] 1
"S"="text"
"E"=str(2):"%A%"
"Z"=hex(1):41,00,00,00,42,00
"M"=str(7):"a\0b"
"D"=dword:00000001
"B"=hex:41
)");
  // hex(1) holds the UTF-16 units 'A', NUL, 'B', so its text stops at "A"; multi-strings, dwords,
  // binaries and missing names give no text.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"S", "text"},          {"E", "%A%"},        {"Z", "A"},
      {"M", std::nullopt},    {"D", std::nullopt}, {"B", std::nullopt},
      {"Nope", std::nullopt},
  };
  for (const auto& [name, text] : cases)
    EXPECT_EQ(registry.StringValue("SOFTWARE\\TEST", name), text) << name;
}

TEST(WineRegistry, BuildsTheTreeFromKeyPathsWithoutRegardToCase) {
  TWineRegistry registry = TWineRegistry::Parse(
      Header +
      R"([Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-0-0-0-1000] 1
"ProfileImagePath"="C:\\users\\bob"

[software\\microsoft\\windows nt\\currentversion\\profilelist\\S-1-5-18] 1
[Software\\A\]B] 1
"X"="y"
)");
  // The lower-case key joins the same parents, which keep the first spelling; sub-keys come back
  // sorted, not in file order.
  EXPECT_EQ(registry.SubKeys("Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList"),
            (std::vector<std::string>{"S-1-5-18", "S-1-5-21-0-0-0-1000"}));
  EXPECT_EQ(registry.SubKeys("Software\\Microsoft"), std::vector<std::string>{"Windows NT"});
  EXPECT_EQ(registry.StringValue(
                "software\\MICROSOFT\\windows nt\\currentversion\\profilelist\\s-1-5-21-0-0-0-1000",
                "profileimagepath"),
            "C:\\users\\bob");
  // \] in a key line is a literal bracket, not the end of the key.
  EXPECT_EQ(registry.StringValue("Software\\A]B", "X"), "y");
  EXPECT_TRUE(registry.SubKeys("Software\\Nothing").empty());
  // nullopt marks a sub-key that lacks the value.
  EXPECT_EQ(registry.SubKeyStrings("SOFTWARE\\microsoft\\Windows NT\\CurrentVersion\\ProfileList",
                                   "PROFILEIMAGEPATH"),
            (std::vector<std::pair<std::string, std::optional<std::string>>>{
                {"S-1-5-18", std::nullopt}, {"S-1-5-21-0-0-0-1000", "C:\\users\\bob"}}));
  EXPECT_TRUE(registry.SubKeyStrings("Software\\Nothing", "X").empty());
  EXPECT_EQ(registry.Options().at("arch"), "win64");
}

TEST(WineRegistry, SkipsAndCountsLinesItCannotReadWithoutLosingTheRest) {
  TWineRegistry registry = TWineRegistry::Parse(Header + R"("Orphan"="before any key"
[Software\\Good] 1
"Unclosed"="abc
"BadHex"=hex:4
"BadDword"=dword:xyz
"NoEquals" "x"
"Kind"=strange:"x"
garbage
"Ok"="kept"
[Software\\Broken 1
"Lost"="belongs to no readable key"
[Software\\Good] 2
"Again"="back"
)");
  // Nine lines are skipped: the value before any key, the six lines from Unclosed to garbage, the
  // unclosed key line and the value under it; the second header for Software\Good reopens that
  // key.
  EXPECT_EQ(registry.SkippedLines(), 9u);
  EXPECT_EQ(registry.StringValue("Software\\Good", "Ok"), "kept");
  EXPECT_EQ(registry.StringValue("Software\\Good", "Again"), "back");
  EXPECT_EQ(registry.StringValue("Software\\Good", "Unclosed"), std::nullopt);
  EXPECT_EQ(registry.SubKeys("Software"), std::vector<std::string>{"Good"});
}

TEST(WineRegistry, RefusesTextWithoutTheHeader) {
  // A missing, older or foreign header is refused, and so is a valid header after a blank line;
  // CRLF line ends are accepted.
  for (const std::string text :
       {"", "WINE REGISTRY Version 1\n", "REGEDIT4\n[A]\n", "\nWINE REGISTRY Version 2\n"})
    EXPECT_THROW(TWineRegistry::Parse(text), EGrendixError) << text;
  EXPECT_NO_THROW(TWineRegistry::Parse("WINE REGISTRY Version 2\r\n[A] 1\r\n\"B\"=\"c\"\r\n"));
  EXPECT_EQ(TWineRegistry::Parse("WINE REGISTRY Version 2\r\n[A] 1\r\n\"B\"=\"c\"\r\n")
                .StringValue("A", "B"),
            "c");
}

TEST(WineRegistry, TextEndingInsideAValueIsSkippedNotOverread) {
  // Each cut of a valid file must parse without reading past its end.
  std::string text =
      Header + "[Software\\\\K] 1\n\"A\"=hex:01,02,\\\n  03\n\"B\"=str(2):\"\\x00e9\\\\\"\n";
  // Each cut sits in a buffer of its own size, so that a read past it is caught under ASan.
  for (size_t length = Header.size(); length <= text.size(); ++length) {
    std::unique_ptr<char[]> cut(new char[length]);
    std::memcpy(cut.get(), text.data(), length);
    // Only the absence of a throw is checked; how a cut value reads back is not.
    EXPECT_NO_THROW(TWineRegistry::Parse(std::string_view(cut.get(), length))) << length;
  }
  EXPECT_EQ(TWineRegistry::Parse(text).StringValue("Software\\K", "B"), "\u00e9\\");
}

// A key path of DEPTH components "k0\\k1\\...", as a registry file writes it.
std::string DeepKey(size_t depth) {
  std::string path;
  // Depth 3 gives k0, k1 and k2 joined by doubled backslashes.
  for (size_t i = 0; i < depth; ++i) path += (i ? "\\\\k" : "k") + std::to_string(i);
  return path;
}

TEST(WineRegistry, SkipsKeysDeeperThanTheBoundWithTheirValuesAndCountsThemApart) {
  const size_t bound = TWineRegistry::MaxKeyDepth;
  // A key exactly MaxKeyDepth deep is kept. Keys one and 40000 components past it are dropped with
  // their #time and value lines, which count in SkippedDeepKeys rather than SkippedLines, and
  // parsing resumes at [After].
  TWineRegistry registry = TWineRegistry::Parse(
      Header + "[" + DeepKey(bound) + "] 1\n\"Kept\"=\"yes\"\n" +  //
      "[" + DeepKey(bound + 1) + "] 1\n#time=1\n\"Lost\"=\"no\"\n\"Lost2\"=dword:1\n" + "[" +
      DeepKey(40000) + "] 1\n\"Lost\"=\"no\"\n" +  //
      "[After] 1\n\"Ok\"=\"after\"\n");
  EXPECT_EQ(registry.SkippedDeepKeys(), 2u);
  EXPECT_EQ(registry.SkippedLines(), 0u);
  std::string deepest;
  for (size_t i = 0; i < bound; ++i) deepest += (i ? "\\k" : "k") + std::to_string(i);
  EXPECT_EQ(registry.StringValue(deepest, "Kept"), "yes");
  // Its only deeper child was dropped, so it has no sub-keys.
  EXPECT_TRUE(registry.SubKeys(deepest).empty());
  EXPECT_EQ(registry.StringValue("After", "Ok"), "after");
  EXPECT_TRUE(registry.Options().count("time") == 0);
}

TEST(WineRegistry, LoadsOnlyRegularFilesWithinTheBound) {
  test::TTempFolder folder;
  folder.Write("system.reg", Header + "[A] 1\n\"B\"=\"c\"\n");
  EXPECT_EQ(TWineRegistry::Load(folder / "system.reg").StringValue("a", "b"), "c");

  // A FIFO with no writer would block a plain open for reading; it, a directory, a file one byte
  // over MaxFileBytes and a missing path must all throw.
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "folder");
  folder.Write("sparse.reg", Header);
  // resize_file leaves a hole, so the oversized file is made without writing any data.
  std::filesystem::resize_file(folder / "sparse.reg", TWineRegistry::MaxFileBytes + 1);
  for (const char* name : {"fifo", "folder", "sparse.reg", "missing"})
    EXPECT_THROW(TWineRegistry::Load(folder / name), EGrendixError) << name;
}

}  // namespace
}  // namespace grendix
