/*
 * Tests the text form of registry keys. The writer must give an exact byte layout, and every value
 * must survive a write and a read. The reader must accept loosely written input and refuse any
 * text with a fault, as a whole. Keys are held in a map from a lower-case path to a key that keeps
 * its spelled path and its list of values.
 */
#include "platform/RegistryFile.h"

#include <gtest/gtest.h>

namespace grendix {
namespace {

// The map key is not written out: the output in the next test shows only the key's own Path.
TRegistryKeys OneKey(const std::string& path, std::vector<TRegistryValue> values) {
  TRegistryKeys keys;
  keys["lower"] = TRegistryKey{path, std::move(values)};
  return keys;
}

TEST(RegistryFileTest, WritesTheDocumentedForm) {
  // The last value has a type given only as the number 7 and an empty name.
  TRegistryKeys keys = OneKey("HKEY_CURRENT_USER\\Software\\Morvath\\Grendix",
                              {{"ScanDate", REG_SZ, "27.08.2014 14:05:09"},
                               DwordValue("Count", 42),
                               {"Blob", REG_BINARY, std::string("\x01\xff", 2)},
                               {"", 7, std::string("a\0\0", 3)}});
  // Every line ends in CR LF, and a blank line follows the header. A string is quoted, a DWORD is
  // printed as eight hex digits, raw bytes become comma-separated hex, and an empty name is
  // written as @.
  EXPECT_EQ(FormatRegistryFile(keys),
            "Kestrune Grendix registry 1\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Morvath\\Grendix]\r\n"
            "\"ScanDate\"=\"27.08.2014 14:05:09\"\r\n"
            "\"Count\"=dword:0000002a\r\n"
            "\"Blob\"=hex:01,ff\r\n"
            "@=hex(7):61,00,00\r\n");
}

// The values cover escaped quotes and backslashes, control bytes including NUL, UTF-8, and a DWORD
// whose data is not four bytes. They also include brackets in a name, and the key path holds a
// closing bracket.
TEST(RegistryFileTest, EveryValueComesBackAsItWasWritten) {
  std::vector<TRegistryValue> values = {
      {"plain", REG_SZ, "C:\\Program Files\\x"},
      {"quotes \"and\" \\ slashes", REG_SZ, "say \"hi\"\\"},
      {"control", REG_SZ, std::string("a\0b\r\n\t\x7f", 7)},
      {"utf-8 \xc3\xa4", REG_SZ, "Kestrune Grendix 2015\xe2\x84\xa2"},
      {"empty", REG_SZ, ""},
      {"", REG_SZ, "default value"},
      DwordValue("dword max", 0xFFFFFFFFu),
      DwordValue("dword order", 0x01020304u),
      {"short dword", REG_DWORD, "abc"},
      {"binary empty", REG_BINARY, ""},
      {"binary", REG_BINARY, std::string("\0\x80\xff", 3)},
      {"expand", REG_EXPAND_SZ, "%HOME%"},
      {"qword", REG_QWORD, std::string(8, '\x11')},
      {"none", REG_NONE, ""},
      {"[looks like a key]", REG_SZ, "[x]"},
  };
  TRegistryKeys keys = OneKey("HKEY_CURRENT_USER\\Software\\A ] b", values);
  // A key with no values must still be written and read back.
  keys["hkey_local_machine\\x"] = TRegistryKey{"HKEY_LOCAL_MACHINE\\X", {}};
  auto parsed = ParseRegistryFile(FormatRegistryFile(keys));
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->size(), 2u);
  // After parsing, the map is keyed by the lower-cased path while Path keeps its case.
  const TRegistryKey& key = parsed->at("hkey_current_user\\software\\a ] b");
  EXPECT_EQ(key.Path, "HKEY_CURRENT_USER\\Software\\A ] b");
  EXPECT_EQ(key.Values, values);
  EXPECT_TRUE(parsed->at("hkey_local_machine\\x").Values.empty());
}

// The number in hex(B) is read as hex and gives REG_QWORD, even with a single data byte.
TEST(RegistryFileTest, ReadsHandWrittenFiles) {
  // Line ends of either kind, comments, blank lines, a last line without its end, upper-case hex.
  auto parsed = ParseRegistryFile(
      "Kestrune Grendix registry 1\n; a comment\n\n[HKEY_CURRENT_USER\\A]\r\n"
      "\"x\"=dword:0000FFFF\r\n\"y\"=hex(B):AB");
  ASSERT_TRUE(parsed.has_value());
  const auto& values = parsed->at("hkey_current_user\\a").Values;
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], DwordValue("x", 0xFFFF));
  EXPECT_EQ(values[1], (TRegistryValue{"y", REG_QWORD, "\xab"}));
  // Empty text gives an empty map, yet text holding only blank lines is refused because the header
  // is missing.
  EXPECT_TRUE(ParseRegistryFile("")->empty());
}

// Each case holds one fault. The parser then returns no value at all, rather than the keys read
// before the fault. Value names and key paths count as duplicates when they differ only in case.
TEST(RegistryFileTest, DamagedTextIsRefusedAsAWhole) {
  const std::string head = "Kestrune Grendix registry 1\r\n[HKEY_CURRENT_USER\\A]\r\n";
  struct TCase {
    const char* what;
    std::string text;
  } cases[] = {
      {"no header", "[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"1\"\r\n"},
      {"other header", "Some other file 1\r\n"},
      {"only blanks", "\r\n\r\n"},
      {"value before any key", "Kestrune Grendix registry 1\r\n\"x\"=\"1\"\r\n"},
      {"unterminated text", head + "\"x\"=\"1\r\n"},
      {"unknown escape", head + "\"x\"=\"\\q\"\r\n"},
      {"short escape", head + "\"x\"=\"\\x4\"\r\n"},
      {"raw control byte", head + "\"x\"=\"a\tb\"\r\n"},
      {"text after the value", head + "\"x\"=\"1\" junk\r\n"},
      {"empty quoted name", head + "\"\"=\"1\"\r\n"},
      {"no equals sign", head + "\"x\"\r\n"},
      {"bad hex digit", head + "\"x\"=hex:0g\r\n"},
      {"hex without comma", head + "\"x\"=hex:0102\r\n"},
      {"hex trailing comma", head + "\"x\"=hex:01,\r\n"},
      {"hex type not closed", head + "\"x\"=hex(7:01\r\n"},
      {"hex type empty", head + "\"x\"=hex():01\r\n"},
      {"short dword", head + "\"x\"=dword:123\r\n"},
      {"unknown form", head + "\"x\"=qword:1\r\n"},
      {"value twice, other case", head + "\"x\"=\"1\"\r\n\"X\"=\"2\"\r\n"},
      {"key twice, other case", head + "[hkey_current_user\\a]\r\n"},
      {"empty key", head + "[]\r\n"},
      {"empty key level", head + "[HKEY_CURRENT_USER\\\\A]\r\n"},
      {"key with trailing separator", head + "[HKEY_CURRENT_USER\\A\\]\r\n"},
      {"key not closed", head + "[HKEY_CURRENT_USER\\B\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ParseRegistryFile(c.text).has_value());
  }
}

}  // namespace
}  // namespace grendix
