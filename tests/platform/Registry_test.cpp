/*
 * Tests a registry kept in a text store file: each TRegistry reads the file at the path it is
 * given, and writes through it go back into that file. Keys and value names match without regard
 * to case, while a stored value keeps the spelling it was created with. A few well-known values
 * are answered by the registry itself and never stored, and a store that cannot be parsed or read
 * makes every stored key fail to open and is left untouched. Each test gets a fresh temporary
 * folder where even the store's folder is still missing.
 */
#include "platform/Registry.h"

#include "core/Errors.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace grendix {
namespace {

// UserKey is created by the tests in the user scope; MachineKey and ShellFolders are the two keys
// where the registry answers well-known values itself.
const char UserKey[] = "Software\\Morvath\\Grendix";
const char MachineKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char ShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Returns nullopt when the file cannot be opened, so comparing the result with a string also
// checks that the file exists; binary mode keeps the CR LF endings that the exact-text comparisons
// depend on.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Sets an environment variable for one test and puts the old value back.
class TEnvironment {
 public:
  // The old value is taken before setenv overwrites it; an unset variable leaves FOld empty, which
  // tells the destructor to unset it again rather than set it to an empty string.
  TEnvironment(const char* name, const std::string& value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~TEnvironment() {
    if (FOld)
      ::setenv(FName, FOld->c_str(), 1);
    else
      ::unsetenv(FName);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; string literals are always used
  // here.
  const char* FName;
  std::optional<std::string> FOld;
};

// Members are built in declaration order: FTemp, then FStore, then FRegistry. Moving FRegistry
// above FStore would build it from a string that does not exist yet.
class RegistryTest : public ::testing::Test {
 protected:
  test::TTempFolder FTemp;
  // The store's folder does not exist yet, as on a first start.
  std::string FStore = FTemp / "config/Morvath/registry.reg";
  // Building the registry writes nothing, which MissingKeysAndValues relies on when it finds no
  // store file after only lookups.
  TRegistry FRegistry{FStore};
};

TEST_F(RegistryTest, ValuesSurviveInTheStoreFile) {
  // Creating the key also creates Software and the level below it, which the checks at the end of
  // this test read back from the file.
  ASSERT_TRUE(FRegistry.OpenKey(rrCurrentUser, UserKey, true));
  FRegistry.WriteString(rrCurrentUser, UserKey, "ScanDate", "27.08.2014 14:05:09");
  ASSERT_TRUE(FRegistry.SetValue(rrCurrentUser, UserKey, DwordValue("Count", 7)));
  ASSERT_TRUE(
      FRegistry.SetValue(rrCurrentUser, UserKey, {"Blob", REG_BINARY, std::string("\0\1", 2)}));
  // The lower-case name hits the existing ScanDate value, so it is replaced rather than added
  // beside it.
  FRegistry.WriteString(rrCurrentUser, UserKey, "scandate", "28.08.2014 09:00:00");

  // A second registry on the same path knows only what is in the file, so every check below tests
  // what was saved.
  TRegistry reopened(FStore);
  // The key path and the value name are both spelled in different cases here, and the value is
  // still found.
  EXPECT_EQ(reopened.ReadString(rrCurrentUser, "SOFTWARE\\morvath\\GRENDIX", "SCANDATE"),
            "28.08.2014 09:00:00");
  EXPECT_EQ(reopened.QueryValue(rrCurrentUser, UserKey, "Count"), DwordValue("Count", 7));
  // The binary data holds a NUL byte and still comes back whole, and the name returned is the
  // stored "Blob" even though the query asked for "blob".
  EXPECT_EQ(reopened.QueryValue(rrCurrentUser, UserKey, "blob"),
            (TRegistryValue{"Blob", REG_BINARY, std::string("\0\1", 2)}));
  // Replacing a value keeps the name it was created with and its place.
  EXPECT_EQ(reopened.QueryValue(rrCurrentUser, UserKey, "ScanDate")->Name, "ScanDate");
  // Every level above a created key exists too.
  EXPECT_TRUE(reopened.OpenKey(rrCurrentUser, "Software\\Morvath", false));
  EXPECT_TRUE(reopened.OpenKey(rrCurrentUser, "Software", false));
}

TEST_F(RegistryTest, MissingKeysAndValues) {
  EXPECT_FALSE(FRegistry.OpenKey(rrCurrentUser, UserKey, false));
  EXPECT_EQ(FRegistry.QueryValue(rrCurrentUser, UserKey, "ScanDate"), std::nullopt);
  EXPECT_EQ(FRegistry.ReadString(rrCurrentUser, UserKey, "ScanDate"), "");
  // On a missing key the two write calls fail in different ways: SetValue returns false, while
  // WriteString throws ERegistryException.
  EXPECT_FALSE(FRegistry.SetValue(rrCurrentUser, UserKey, {"ScanDate", REG_SZ, "x"}));
  EXPECT_THROW(FRegistry.WriteString(rrCurrentUser, UserKey, "ScanDate", "x"), ERegistryException);
  // Looking and failing writes nothing.
  EXPECT_FALSE(std::filesystem::exists(FStore));

  ASSERT_TRUE(FRegistry.OpenKey(rrCurrentUser, UserKey, true));
  EXPECT_EQ(FRegistry.QueryValue(rrCurrentUser, UserKey, "ScanDate"), std::nullopt);
  EXPECT_FALSE(FRegistry.OpenKey(rrCurrentUser, "Software\\Morvath\\Grendix\\Sub", false));
  // A prefix of a key's name is not a key.
  EXPECT_FALSE(FRegistry.OpenKey(rrCurrentUser, "Software\\Morv", false));
  // A leading separator, a trailing separator, an empty level and a control character are each
  // refused, even when the key may be created.
  for (const char* bad : {"\\Software", "Software\\", "Software\\\\Morvath", "Soft\nware"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(FRegistry.OpenKey(rrCurrentUser, bad, true));
  }
}

TEST_F(RegistryTest, StringsEndAtTheirFirstNulAndOtherTypesAreRefused) {
  ASSERT_TRUE(FRegistry.OpenKey(rrCurrentUser, UserKey, true));
  ASSERT_TRUE(FRegistry.SetValue(rrCurrentUser, UserKey, {"Empty", REG_SZ, ""}));
  ASSERT_TRUE(
      FRegistry.SetValue(rrCurrentUser, UserKey, {"Nul", REG_SZ, std::string("ab\0cd", 5)}));
  ASSERT_TRUE(FRegistry.SetValue(rrCurrentUser, UserKey, {"Expand", REG_EXPAND_SZ, "%x%"}));
  ASSERT_TRUE(FRegistry.SetValue(rrCurrentUser, UserKey, DwordValue("Count", 1)));
  ASSERT_TRUE(FRegistry.SetValue(rrCurrentUser, UserKey, {"Blob", REG_BINARY, "ab"}));
  EXPECT_EQ(FRegistry.ReadString(rrCurrentUser, UserKey, "Empty"), "");
  // A REG_SZ value is cut at its first NUL, so "ab\0cd" reads back as "ab".
  EXPECT_EQ(FRegistry.ReadString(rrCurrentUser, UserKey, "Nul"), "ab");
  // A REG_EXPAND_SZ value is returned as stored, with %x% left unexpanded.
  EXPECT_EQ(FRegistry.ReadString(rrCurrentUser, UserKey, "Expand"), "%x%");
  for (const char* name : {"Count", "Blob"}) {
    try {
      FRegistry.ReadString(rrCurrentUser, UserKey, name);
      ADD_FAILURE() << name << " was read as text";
    } catch (const ERegistryException& e) {
      // The message is compared word for word, with the requested name in quotes.
      EXPECT_EQ(std::string(e.what()), "Invalid data type for '" + std::string(name) + "'");
    }
  }
}

TEST_F(RegistryTest, ADamagedStoreOpensNoKeyAndIsNeverWrittenOver) {
  const std::string damaged =
      "Kestrune Grendix registry 1\r\n[HKEY_CURRENT_USER\\Software\\Morvath\\Grendix]\r\n"
      "\"ScanDate\"=\"1.1.14 1:00:00\"\r\n\"Other\"=dword:1\r\n";
  std::filesystem::create_directories(FTemp / "config/Morvath");
  FTemp.Write("config/Morvath/registry.reg", damaged);

  // Even with create set, no key opens in a store that cannot be parsed. The later byte-for-byte
  // comparison shows that the file was neither repaired nor rewritten.
  EXPECT_FALSE(FRegistry.OpenKey(rrCurrentUser, UserKey, false));
  EXPECT_FALSE(FRegistry.OpenKey(rrCurrentUser, UserKey, true));
  EXPECT_FALSE(FRegistry.OpenKey(rrCurrentUser, "Software\\New", true));
  EXPECT_EQ(FRegistry.QueryValue(rrCurrentUser, UserKey, "ScanDate"), std::nullopt);
  EXPECT_FALSE(FRegistry.SetValue(rrCurrentUser, ShellFolders, {"Desktop", REG_SZ, "/d"}));
  EXPECT_THROW(FRegistry.WriteString(rrCurrentUser, UserKey, "ScanDate", "x"), ERegistryException);
  EXPECT_EQ(ReadFile(FStore), damaged);
  // The values the registry answers itself do not depend on the store.
  EXPECT_EQ(FRegistry.ReadString(rrLocalMachine, MachineKey, "ProgramFilesDir"), "/opt");
}

TEST_F(RegistryTest, AnUnreadableStoreOpensNoKey) {
  // A directory at the store's path makes the store unreadable, and the check that follows shows
  // it is not removed to make room for a file.
  std::filesystem::create_directories(FStore);  // a folder where the file should be
  EXPECT_FALSE(FRegistry.OpenKey(rrCurrentUser, UserKey, true));
  EXPECT_TRUE(std::filesystem::is_directory(FStore));
}

TEST_F(RegistryTest, AFifoInPlaceOfTheStoreIsDamageAndNeverBlocks) {
  std::filesystem::create_directories(FTemp / "config/Morvath");
  // Opening a FIFO for reading blocks until a writer appears unless it is opened non-blocking. The
  // store must be treated as damaged without that wait.
  ASSERT_EQ(::mkfifo(FStore.c_str(), 0600), 0);
  ::alarm(20);  // a blocking open ends the test process instead of hanging the run
  // SIGALRM's default action ends the process, so a hang fails the run instead of stalling it.
  EXPECT_FALSE(FRegistry.OpenKey(rrCurrentUser, UserKey, true));
  EXPECT_EQ(FRegistry.QueryValue(rrCurrentUser, UserKey, "ScanDate"), std::nullopt);
  EXPECT_THROW(FRegistry.WriteString(rrCurrentUser, UserKey, "ScanDate", "x"), ERegistryException);
  ::alarm(0);
  EXPECT_EQ(std::filesystem::status(FStore).type(), std::filesystem::file_type::fifo);
}

// A save removes only files named after the store with ".tmp-" and six characters after the dash.
// The ".tmp-short" file (five characters), the bare ".tmp" file and the file with another stem all
// stay.
TEST_F(RegistryTest, ASaveRemovesTheTemporaryFilesThatKilledSavesLeft) {
  std::filesystem::create_directories(FTemp / "config/Morvath");
  const std::string folder = FTemp / "config/Morvath";
  for (const char* name : {"registry.reg.tmp-a1B2c3", "registry.reg.tmp-ZZZZZZ",
                           "registry.reg.tmp-short", "registry.reg.tmp", "other.reg.tmp-a1B2c3"})
    FTemp.Write(std::string("config/Morvath/") + name, "left over");
  // Creating the key is the first save, and the cleanup happens during it.
  ASSERT_TRUE(FRegistry.OpenKey(rrCurrentUser, UserKey, true));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"other.reg.tmp-a1B2c3", "registry.reg",
                                             "registry.reg.tmp", "registry.reg.tmp-short"}));
}

TEST_F(RegistryTest, WritingKeepsEveryOtherKeyAndValue) {
  // The file has CR LF endings, a blank line before each section and an "@" entry, which holds the
  // key's default value and is read back with an empty name below.
  const std::string before =
      "Kestrune Grendix registry 1\r\n"
      "\r\n[HKEY_CURRENT_USER\\Software\\Morvath\\Grendix]\r\n\"Keep\"=dword:00000005\r\n"
      "\"ScanDate\"=\"old\"\r\n"
      "\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n@=\"default\"\r\n"
      "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Hand Made]\r\n\"x\"=hex:01\r\n";
  std::filesystem::create_directories(FTemp / "config/Morvath");
  FTemp.Write("config/Morvath/registry.reg", before);

  // Changing a value already in the store rewrites only that value's text; the other key, the
  // default value and the hex value keep their exact text.
  FRegistry.WriteString(rrCurrentUser, UserKey, "ScanDate", "new");
  ASSERT_TRUE(FRegistry.OpenKey(rrCurrentUser, "Software\\Third", true));

  std::string expected = before;
  // 5 is the length of the quoted "old", quotes included.
  expected.replace(expected.find("\"old\""), 5, "\"new\"");
  // In lower case, "hkey_current_user\software\other" sorts before "...\third" because o < t, and
  // every hkey_current_user path sorts before hkey_local_machine because c < l. The new section
  // therefore lands right before the local-machine section.
  expected.insert(expected.find("\r\n[HKEY_LOCAL_MACHINE"),
                  "\r\n[HKEY_CURRENT_USER\\Software\\Third]\r\n");
  // Sections come in the order of their lower-case paths.
  EXPECT_EQ(ReadFile(FStore), expected);
  EXPECT_EQ(FRegistry.ReadString(rrCurrentUser, "Software\\Other", ""), "default");
}

TEST_F(RegistryTest, TheWellKnownValuesAreAnsweredAndCannotBeChanged) {
  // Local AppData is taken from XDG_DATA_HOME, so it is set here and restored when the test ends.
  TEnvironment dataHome("XDG_DATA_HOME", "/home/ann/.local/share");
  EXPECT_EQ(FRegistry.ReadString(rrLocalMachine, MachineKey, "ProgramFilesDir"), "/opt");
  EXPECT_EQ(FRegistry.ReadString(rrLocalMachine, "software\\microsoft\\windows\\currentversion",
                                 "COMMONFILESDIR"),
            "/usr/share");
  EXPECT_EQ(FRegistry.ReadString(rrCurrentUser, ShellFolders, "Local AppData"),
            "/home/ann/.local/share");
  // Each lives only where the platform keeps it.
  EXPECT_EQ(FRegistry.ReadString(rrCurrentUser, MachineKey, "ProgramFilesDir"), "");
  EXPECT_EQ(FRegistry.ReadString(rrLocalMachine, ShellFolders, "Local AppData"), "");

  // The well-known keys open without being created, yet nothing can be created below the machine
  // scope, and no value can be set on the machine key under any name.
  EXPECT_TRUE(FRegistry.OpenKey(rrLocalMachine, "SOFTWARE\\Microsoft", false));
  EXPECT_TRUE(FRegistry.OpenKey(rrCurrentUser, ShellFolders, false));
  EXPECT_FALSE(FRegistry.OpenKey(rrLocalMachine, "SOFTWARE\\Morvath", true));
  EXPECT_FALSE(FRegistry.SetValue(rrLocalMachine, MachineKey, {"ProgramFilesDir", REG_SZ, "/x"}));
  EXPECT_FALSE(FRegistry.SetValue(rrLocalMachine, MachineKey, {"Other", REG_SZ, "/x"}));
  // In the user's shell-folders key, only the well-known name is refused, and matching ignores
  // case. The store file is still absent after all these refusals.
  EXPECT_FALSE(FRegistry.SetValue(rrCurrentUser, ShellFolders, {"local appdata", REG_SZ, "/x"}));
  EXPECT_EQ(FRegistry.ReadString(rrLocalMachine, MachineKey, "ProgramFilesDir"), "/opt");
  EXPECT_FALSE(std::filesystem::exists(FStore));

  // Other values of the user's well-known key are stored as usual.
  ASSERT_TRUE(FRegistry.SetValue(rrCurrentUser, ShellFolders, {"Desktop", REG_SZ, "/d"}));
  // A fresh registry on the same path shows that Desktop went to the file.
  EXPECT_EQ(TRegistry(FStore).ReadString(rrCurrentUser, ShellFolders, "Desktop"), "/d");
}

// The reader gives the well-known answers at their places and stored text elsewhere. It returns ""
// for a missing value or key and raises ERegistryException for the two DWORD-backed names checked
// at the end.
TEST_F(RegistryTest, TheTemplateReaderRaisesOnlyWhereTheLookUpDoes) {
  TEnvironment dataHome("XDG_DATA_HOME", "/data");
  const char key[] = "Software\\Typed";
  ASSERT_TRUE(FRegistry.OpenKey(rrCurrentUser, key, true));
  for (const char* name : {"ProgramFilesDir", "CommonFilesDir", "Local AppData", "Text"})
    ASSERT_TRUE(FRegistry.SetValue(rrCurrentUser, key, DwordValue(name, 1)));
  ASSERT_TRUE(FRegistry.SetValue(rrCurrentUser, key, {"Text", REG_SZ, "hello"}));
  TRegistryReader reader = FRegistry.StringReader();

  EXPECT_EQ(reader(rrLocalMachine, MachineKey, "ProgramFilesDir"), "/opt");
  EXPECT_EQ(reader(rrLocalMachine, MachineKey, "CommonFilesDir"), "/usr/share");
  EXPECT_EQ(reader(rrCurrentUser, ShellFolders, "Local AppData"), "/data");
  EXPECT_EQ(reader(rrCurrentUser, key, "Text"), "hello");
  EXPECT_EQ(reader(rrCurrentUser, key, "Missing"), "");
  EXPECT_EQ(reader(rrCurrentUser, "Software\\Nowhere", "ProgramFilesDir"), "");
  EXPECT_THROW(reader(rrCurrentUser, key, "ProgramFilesDir"), ERegistryException);
  EXPECT_THROW(reader(rrCurrentUser, key, "Local AppData"), ERegistryException);
  // Although a DWORD is stored under this name in another case, the reader returns "" here instead
  // of raising.
  EXPECT_EQ(reader(rrCurrentUser, key, "commonfilesdir"), "");
}

}  // namespace
}  // namespace grendix
