/*
 * Tests that one registry value or key can be taken out of a Windows hive file and out of a Wine
 * .reg text file, and that a running wineserver holding a prefix's registry is seen. Each edit
 * test reads the file, passes its bytes to HiveWithout or WineRegistryWithout and writes the
 * result back. A separate reader (THiveRegistry, libhivex directly or TWineRegistry) then checks
 * what went and what stayed. A refusal must throw EGrendixError with a message naming the cause
 * and leave the file byte for byte as it was. The wineserver tests either build the server folder
 * from the prefix's device and inode and hold its lock from a child process, or run a real
 * wineserver when one is installed.
 */
#include "targets/RegistryEdit.h"

#include "core/Errors.h"
#include "support/TempFolder.h"
#include "targets/HiveBuilder.h"
#include "targets/HiveRegistry.h"
#include "targets/WinePrefix.h"
#include "targets/WineRegistry.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace grendix {
namespace {

// The edits as the quarantine runs them: present bytes in, new bytes out, written by the caller.
void EditHive(const std::string& path, const TRegistryEntry& entry) {
  // The whole file is read and the new bytes made before anything is written, so a throw from
  // HiveWithout leaves the file untouched; the refusal tests depend on that order.
  test::WriteFile(path, HiveWithout(test::ReadFile(path), entry));
}
void EditWineRegistry(const std::string& path, const TRegistryEntry& entry) {
  // Same read, edit, write order as EditHive: a refused edit throws before WriteFile runs.
  test::WriteFile(path, WineRegistryWithout(test::ReadFile(path), entry));
}

using test::THiveBuilder;
using test::TTempFolder;

// Relative to the hive's root, so the path starts at Microsoft and has no HKLM or SOFTWARE part.
const std::string RunKey = "Microsoft\\Windows\\CurrentVersion\\Run";

class HiveEditTest : public ::testing::Test {
 protected:
  // Every test gets a fresh hive with neighbours around the values it removes. Run holds three
  // named values and its default value (empty name). Run has a subkey Sub with its own value, and
  // RunOnce is a sibling key. These let a test see that a removal takes exactly one value or one
  // key.
  void SetUp() override {
    THiveBuilder builder(FPath);
    builder.SetString(RunKey, "BabylonTB", "C:\\Program Files\\Babylon\\tb.exe");
    builder.SetString(RunKey, "Keep", "C:\\keep.exe", true);
    // The DWORD 7 as four little-endian bytes; the first test reads it back through libhivex after
    // a neighbouring value has been removed.
    builder.SetRaw(RunKey, "Number", hive_t_REG_DWORD, std::string("\x07\x00\x00\x00", 4));
    builder.SetString(RunKey, "", "the default");
    builder.SetString(RunKey + "\\Sub", "Deep", "below");
    builder.SetString("Microsoft\\Windows\\CurrentVersion\\RunOnce", "Other", "stays");
    builder.Commit();
  }

  TTempFolder FFolder;
  // Declared after FFolder on purpose: members are initialised in declaration order, so the folder
  // exists before its path is joined with "SOFTWARE".
  std::string FPath = FFolder / "SOFTWARE";
};

// Case one matches the value name in another case. Case two takes out the default value alone,
// named by the empty string. Case three, with no value name, takes out the whole Run key with its
// values and its subkey Sub, while the sibling RunOnce stays. Its key path is also in another
// case.
TEST_F(HiveEditTest, TakesOutOneValueOrOneKeyAndKeepsTheRest) {
  struct TCase {
    TRegistryEntry Entry;
    std::vector<std::pair<std::string, std::string>> Gone;  // key, value name
    std::vector<std::pair<std::string, std::string>> Kept;
  } cases[] = {
      {{RunKey, "babylontb"},
       {{RunKey, "BabylonTB"}},
       {{RunKey, "Keep"}, {RunKey, ""}, {RunKey + "\\Sub", "Deep"}}},
      {{RunKey, ""}, {{RunKey, ""}}, {{RunKey, "BabylonTB"}, {RunKey, "Keep"}}},
      {{"MICROSOFT\\windows\\CurrentVersion\\Run", std::nullopt},
       {{RunKey, "BabylonTB"}, {RunKey + "\\Sub", "Deep"}},
       {{"Microsoft\\Windows\\CurrentVersion\\RunOnce", "Other"}}},
  };
  // Each case works on its own copy of the hive, so one case's removal cannot hide or cause
  // another's result.
  for (const TCase& c : cases) {
    SCOPED_TRACE(EntryText(c.Entry));
    TTempFolder scratch;
    const std::string copy = scratch / "copy";
    std::filesystem::copy_file(FPath, copy);
    EditHive(copy, c.Entry);
    THiveRegistry hive(copy);
    for (const auto& [key, name] : c.Gone) EXPECT_EQ(hive.StringValue(key, name), std::nullopt);
    // StringValue gives nullopt for a value that is not there, so Gone must be nullopt and Kept
    // must not be.
    for (const auto& [key, name] : c.Kept) EXPECT_NE(hive.StringValue(key, name), std::nullopt);
    const THiveSequence sequence = ReadHiveSequence(copy);
    // An edited hive must have equal sequence numbers; otherwise it would look like an unfinished
    // write and be refused by the check tested further down.
    EXPECT_EQ(sequence.Primary, sequence.Secondary);
  }
  // The value of another type keeps its bytes when a neighbour goes.
  EditHive(FPath, {RunKey, "Keep"});
  hive_h* hive = hivex_open(FPath.c_str(), 0);
  ASSERT_NE(hive, nullptr);
  hive_node_h node = hivex_root(hive);
  // Walks the key path from the root one child at a time, using the names as the builder wrote
  // them.
  for (const char* part : {"Microsoft", "Windows", "CurrentVersion", "Run"})
    node = hivex_node_get_child(hive, node, part);
  hive_value_h number = hivex_node_get_value(hive, node, "Number");
  ASSERT_NE(number, 0u);
  EXPECT_EQ(hivex_value_dword(hive, number), 7);
  // Run began with four values (BabylonTB, Keep, Number and the default); removing Keep leaves
  // three, and Number still reads 7.
  EXPECT_EQ(hivex_node_nr_values(hive, node), 3u);
  hivex_close(hive);
}

// Three refusals: a value that is not in its key, a key that is not in the hive, and the empty key
// path, which would mean the root of the hive.
TEST_F(HiveEditTest, RefusesAndLeavesTheFileAsItWas) {
  const std::string before = test::ReadFile(FPath);
  struct TCase {
    std::string Name;
    TRegistryEntry Entry;
    std::string Message;
  } cases[] = {
      {"missing value", {RunKey, "Nothing"}, "value Nothing of " + RunKey + " is no longer there"},
      {"missing key", {RunKey + "\\Gone", std::nullopt}, "is no longer there"},
      {"the root", {"", std::nullopt}, "root of a hive"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      EditHive(FPath, c.Entry);
      ADD_FAILURE() << "not refused";
    } catch (const EGrendixError& error) {
      EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
    }
    // Compared byte for byte after each refusal, so even a partial write would fail the test.
    EXPECT_EQ(test::ReadFile(FPath), before);
  }
}

TEST_F(HiveEditTest, RefusesAHiveWhoseSequenceNumbersDiffer) {
  // Windows raised the primary number and never wrote the secondary: a write left unfinished.
  std::string bytes = test::ReadFile(FPath);
  // Writes the value at offset 8 plus one into the four bytes at offset 4. The check below shows
  // ReadHiveSequence reads these as Primary and Secondary, for example Secondary 5 and Primary 6.
  test::PutU32(bytes, 4, test::GetU32(bytes, 8) + 1);
  // The unfinished hive goes into its own file, so FPath keeps a clean header.
  std::string dirty = FFolder.Write("DIRTY", bytes);
  const THiveSequence sequence = ReadHiveSequence(dirty);
  EXPECT_EQ(sequence.Primary, sequence.Secondary + 1);
  try {
    EditHive(dirty, {RunKey, "BabylonTB"});
    ADD_FAILURE() << "a dirty hive was written";
  } catch (const EGrendixError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("not shut down cleanly"), std::string::npos) << message;
    EXPECT_NE(message.find("sequence numbers differ"), std::string::npos) << message;
    EXPECT_NE(message.find("transaction logs"), std::string::npos) << message;
  }
  // The refused hive must still hold the raised number exactly as written.
  EXPECT_EQ(test::ReadFile(dirty), bytes);
  // Text in Wine's registry format is no hive, so ReadHiveSequence must throw rather than give
  // numbers.
  EXPECT_THROW(ReadHiveSequence(FFolder.Write("TEXT", "WINE REGISTRY Version 2\n")), EGrendixError);
}

// Line numbers of this text, as Without counts them from one: 1 header, 6 the Run key, 7 its time,
// 8 BabylonTB, 9 and 10 the hex value continued with a trailing backslash, 11 the name with an
// escaped quote, 12 the default value "@", 13 blank, 14 to 16 the Sub key with its value and blank
// line, 17 to 19 RunOnce.
const std::string UserReg =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run] 1702500000\n"
    "#time=1da2e0c4b5a6f00\n"
    "\"BabylonTB\"=\"C:\\\\Program Files\\\\Babylon\\\\tb.exe /silent\"\n"
    "\"Blob\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
    "  17,18\n"
    "\"Quote\\\"d\"=\"x\"\n"
    "@=\"default\"\n"
    "\n"
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run\\\\Sub] 1702500000\n"
    "\"Deep\"=\"below\"\n"
    "\n"
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\RunOnce] 1702500000\n"
    "\"Blob\"=\"other key\"\n"
    "\n";

// UserReg without the lines FROM to TO (1-based, inclusive).
std::string Without(int from, int to) {
  // Copies UserReg line by line and skips lines from through to, counting from one. Each line of
  // UserReg ends in a newline, so find always succeeds and end - pos includes that newline.
  // Example: Without(9, 10) drops both physical lines of the hex value.
  std::string result;
  int number = 0;
  size_t pos = 0;
  while (pos < UserReg.size()) {
    size_t end = UserReg.find('\n', pos) + 1;
    ++number;
    if (number < from || number > to) result += UserReg.substr(pos, end - pos);
    pos = end;
  }
  return result;
}

TEST(WineRegistryEdit, TakesOutExactlyTheLinesOfTheEntry) {
  struct TCase {
    TRegistryEntry Entry;
    std::string Expected;
  } cases[] = {
      {{"software\\microsoft\\windows\\currentversion\\run", "babylontb"}, Without(8, 8)},
      {{"Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Blob"}, Without(9, 10)},
      {{"Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Quote\"d"}, Without(11, 11)},
      {{"Software\\Microsoft\\Windows\\CurrentVersion\\Run", ""}, Without(12, 12)},
      {{"Software\\Microsoft\\Windows\\CurrentVersion\\Run", std::nullopt}, Without(6, 16)},
      {{"Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Sub", std::nullopt}, Without(14, 16)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(EntryText(c.Entry));
    TTempFolder folder;
    const std::string path = folder.Write("user.reg", UserReg);
    EditWineRegistry(path, c.Entry);
    EXPECT_EQ(test::ReadFile(path), c.Expected);
    // Still a registry Wine's own reader takes whole.
    EXPECT_EQ(TWineRegistry::Load(path).SkippedLines(), 0u);
  }
}

// The value Blob exists in RunOnce but not in Run\Sub, so asking for it in Sub must be refused. A
// file without the Wine header is refused as a whole.
TEST(WineRegistryEdit, RefusesWhatIsNotThereAndLeavesTheFile) {
  TTempFolder folder;
  const std::string path = folder.Write("user.reg", UserReg);
  const std::string notReg = folder.Write("other.txt", "[Software]\n\"a\"=\"b\"\n");
  struct TCase {
    std::string File;
    TRegistryEntry Entry;
    std::string Message;
  } cases[] = {
      {path, {"Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Nothing"}, "no longer in"},
      // A value of the same name in another key is not the one asked for.
      {path, {"Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Sub", "Blob"}, "no longer in"},
      {path, {"Software\\Nothing", std::nullopt}, "no longer in"},
      {path, {"", std::nullopt}, "root of a registry file"},
      {notReg, {"Software", "a"}, "Not a Wine registry file"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(EntryText(c.Entry));
    const std::string before = test::ReadFile(c.File);
    try {
      EditWineRegistry(c.File, c.Entry);
      ADD_FAILURE() << "not refused";
    } catch (const EGrendixError& error) {
      EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
    }
    // Each refusal must leave its file exactly as read just before.
    EXPECT_EQ(test::ReadFile(c.File), before);
  }
}

// A child process that holds a write lock on PATH until it is killed: a lock of this process
// would not show to its own F_GETLK.
pid_t HoldLock(const std::string& path) {
  // The pipe is the handshake: the parent blocks on read until the child reports whether it got
  // the lock, so the lock is in place before this function returns.
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // F_SETLK does not wait. The zeroed flock has l_start and l_len 0, which locks the whole file
    // whatever its length.
    char done = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 1 : 0;
    (void)!::write(ready[1], &done, 1);
    // The child never returns into the test's code; it waits here until the signal that kills it.
    for (;;) ::pause();
  }
  char done = 0;
  (void)!::read(ready[0], &done, 1);
  ::close(ready[0]);
  ::close(ready[1]);
  // done stays 0 when the child could not open or lock the file.
  return done ? child : -1;
}

// Builds by hand the folder WineserverInUse looks for. A private folder under /tmp is named by the
// prefix's "wineserver" file. Inside it is a server-<dev>-<ino> folder with a lock file. The
// prefix counts as in use only while another process holds a lock on that file.
TEST(WineserverInUse, SeesALockHeldInTheServerFolderOfThePrefix) {
  TTempFolder scratch;
  const std::string prefix = scratch / "prefix";
  std::filesystem::create_directories(prefix);
  // A prefix with no "wineserver" file has no server at all.
  EXPECT_EQ(WineserverInUse(prefix), std::nullopt);

  // The private socket folder a prefix's "wineserver" file names.
  std::string privateFolder = "/tmp/wine-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is passed.
  ASSERT_NE(::mkdtemp(privateFolder.data()), nullptr);
  struct stat info {};
  ASSERT_EQ(::stat(prefix.c_str(), &info), 0);
  char server[64];
  // Device and inode of the prefix folder in lowercase hex, for example st_dev 0x803 and st_ino
  // 0x1a2b give "server-803-1a2b".
  std::snprintf(server, sizeof server, "server-%llx-%llx",
                static_cast<unsigned long long>(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  const std::string serverFolder = privateFolder + "/" + server;
  std::filesystem::create_directories(serverFolder);
  // The file holds the folder's name without the leading "/tmp/", followed by a newline.
  scratch.Write("prefix/wineserver", privateFolder.substr(5) + "\n");
  // A lock file nobody holds is a server that has ended.
  scratch.Write("unused", "");
  // Copying an empty file creates the lock file without any process holding a lock on it.
  std::filesystem::copy_file(scratch / "unused", serverFolder + "/lock");
  EXPECT_EQ(WineserverInUse(prefix), std::nullopt);

  pid_t holder = HoldLock(serverFolder + "/lock");
  ASSERT_GT(holder, 0);
  // Asked while the child still holds the lock. The child is killed and reaped and the folder
  // removed before any assert, so a failing assert leaves no process or folder behind.
  std::optional<std::string> inUse = WineserverInUse(prefix);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  std::filesystem::remove_all(privateFolder);
  ASSERT_NE(inUse, std::nullopt);
  // The message names the pid of the process that holds the lock.
  EXPECT_NE(inUse->find("process " + std::to_string(holder)), std::string::npos) << *inUse;
  EXPECT_NE(inUse->find("close the programs of this prefix first"), std::string::npos) << *inUse;
}

// Runs a real wineserver for a fresh prefix, and is skipped when none is found on the path or in
// the fallback location.
TEST(WineserverInUse, SeesARealWineserverUntilItEnds) {
  std::string wineserver = test::FindProgram({"wineserver"}, {"/usr/lib/wine/wineserver"});
  if (wineserver.empty()) GTEST_SKIP() << "Wine (Debian's wine64) is not installed";
  TTempFolder scratch;
  const std::string prefix = scratch / "prefix";
  std::filesystem::create_directories(prefix + "/drive_c");
  const std::string environment = "env WINEPREFIX='" + prefix + "' '" + wineserver + "'";
  // -p: the server stays until told to go, with no program of the prefix running.
  ASSERT_EQ(std::system((environment + " -p").c_str()), 0);
  std::optional<std::string> inUse;
  // The server may not have taken its lock yet when std::system returns, so this polls up to 50
  // times at 100 ms, about five seconds in all.
  for (int tries = 0; tries < 50 && !inUse; ++tries) {
    inUse = WineserverInUse(prefix);
    if (!inUse) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // A restore asks by the file: the prefix's registry files are busy, anything else is not.
  const std::optional<std::string> userReg = RegistryFileBusy(prefix + "/user.reg");
  const std::optional<std::string> other = RegistryFileBusy(prefix + "/drive_c/user.reg");
  // -k ends the server and -w waits until it has gone, so the checks below see no lock left.
  std::system((environment + " -k").c_str());
  std::system((environment + " -w").c_str());
  // Everything was gathered before the server was stopped, so these asserts cannot leave it
  // running.
  ASSERT_NE(inUse, std::nullopt);
  EXPECT_NE(inUse->find("a wineserver (process"), std::string::npos) << *inUse;
  EXPECT_EQ(WineserverInUse(prefix), std::nullopt);
  EXPECT_NE(userReg, std::nullopt);
  EXPECT_EQ(other, std::nullopt);
  // Once the server has ended, the same registry file is no longer busy.
  EXPECT_EQ(RegistryFileBusy(prefix + "/user.reg"), std::nullopt);
}

}  // namespace
}  // namespace grendix
