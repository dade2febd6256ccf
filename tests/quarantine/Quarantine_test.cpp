/*
 * Tests TQuarantine, which moves a folder (or a link standing in its place) into an id folder
 * under the settings quarantine and can put it back. A table runs every object case under three
 * rename behaviours: the real no-replace rename, a forced EXDEV that makes it copy, verify and
 * delete the original, and a forced EINVAL. Further tests check that the record is written before
 * the move, and how ids avoid clashes. They also cover what failed moves and partial deletes leave
 * behind, and why restores are refused. With a second file system available, a per-user quarantine
 * folder at its top is used, unless planted things make it unfit.
 */
#include "quarantine/Quarantine.h"
#include "ScratchFileSystem.h"
#include "TestPolicy.h"
#include "core/Errors.h"
#include "support/QuarantineTestTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>

namespace grendix {
namespace {

using test::Exists;
using test::ReadFile;
using test::Snapshot;
using test::TTempTree;

// How the one rename behaves: as the kernel does, as between two file systems (so the object
// is copied, checked and its original removed), or as on a file system without the no-replace
// flag.
enum TMoveMode { mmRename, mmAcrossDevices, mmNoFlag };

// Each step returns an errno-style code. The two lambdas never rename, so the quarantine has to
// take its fallback for that code. mmRename falls to the default and uses the real rename.
TRenameStep RenameStepFor(TMoveMode mode) {
  switch (mode) {
    case mmAcrossDevices:
      return [](const TRenameAt&) { return EXDEV; };
    case mmNoFlag:
      return [](const TRenameAt&) { return EINVAL; };
    default:
      return RenameNoReplace;
  }
}

// A folder's device and inode as records keep them.
std::string IdentityText(const std::string& folder) {
  // On a failed stat, EXPECT only records the failure, and the zeroed struct yields "0:0", which
  // makes the later record comparison fail visibly.
  struct stat st {};
  EXPECT_EQ(::stat(folder.c_str(), &st), 0) << folder;
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

std::string ModeName(TMoveMode mode) {
  return mode == mmRename ? "Rename" : mode == mmAcrossDevices ? "AcrossDevices" : "NoFlag";
}

// A temporary tree with a settings folder, a protected folder and a quarantine in the settings.
class QuarantineFixture {
 public:
  // FTree is declared before FQuarantine, so it is built first and the initializer may use it.
  // Folder creates settings and protected, while the first argument only joins a path.
  QuarantineFixture()
      : FQuarantine(TQuarantine::FolderIn(FTree / "settings/"),
                    test::TestPolicy(FTree.Folder("settings"), {FTree.Folder("protected")})) {
    FTree.File("protected/keep.txt", "system file");
  }

  TTempTree FTree;
  TQuarantine FQuarantine;
};

// ---------------------------------------------------------------------------------------------
// One object handed to the quarantine, under every way the move can go.

struct QuarantineCase {
  // Used as the test-name part and printed by PrintTo.
  std::string name;
  // Builds the object in the tree and gives its path.
  std::function<std::string(const TTempTree&)> setup;
  std::string reason;  // empty: the object is removed
  // Expected Size in the record when the object is taken.
  std::uint64_t size = 0;
  // Extra checks once the object is in quarantine at QUARANTINED.
  std::function<void(const TTempTree&, const std::string& quarantined)> check;
};

// Without this, gtest would print the parameter as raw bytes, because the struct holds
// std::function members.
void PrintTo(const QuarantineCase& c, std::ostream* out) {
  *out << c.name;
}

class QuarantineTable : public QuarantineFixture,
                        public ::testing::TestWithParam<std::tuple<QuarantineCase, TMoveMode>> {};

// For a refused object, the snapshot of the whole tree must be unchanged and no record or id may
// appear. For a taken object, its record and the copy under Folder()/Id/object must match what
// stood there before.
TEST_P(QuarantineTable, MovesOrRefusesTheObject) {
  const auto& [c, mode] = GetParam();
  FQuarantine.SetRenameStep(RenameStepFor(mode));
  std::string object = c.setup(FTree);
  auto before = Snapshot(FTree.Root());
  auto objectBefore = Snapshot(object);

  TQuarantineResult result = FQuarantine.Quarantine(object, "Foo Toolbar");

  if (!c.reason.empty()) {
    EXPECT_FALSE(result.Removed);
    std::string reason = c.reason;
    // Reasons with "{root}" name the resolved tree root, which is only known at run time. The 6 is
    // the length of "{root}".
    if (size_t at = reason.find("{root}"); at != std::string::npos)
      reason.replace(at, 6, CanonicalFolder(FTree.Root()));
    EXPECT_EQ(result.Reason, reason);
    EXPECT_EQ(result.Id, "");
    EXPECT_TRUE(FQuarantine.List().empty());
    EXPECT_EQ(Snapshot(FTree.Root()), before) << "a refused object leaves everything as it was";
    return;
  }
  ASSERT_TRUE(result.Removed) << result.Reason;
  EXPECT_FALSE(Exists(object));
  std::vector<TQuarantineRecord> records = FQuarantine.List();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Id, result.Id);
  EXPECT_EQ(records[0].Path, object);
  EXPECT_EQ(records[0].DisplayName, "Foo Toolbar");
  EXPECT_EQ(records[0].Size, c.size);
  std::string quarantined = FQuarantine.Folder() + "/" + result.Id + "/object";
  EXPECT_EQ(Snapshot(quarantined), objectBefore);
  if (c.check) c.check(FTree, quarantined);
}

// The total file size is 5 (a.txt) + 0 (empty) + 200003 (big.bin) + 10 (run.sh) = 200018, the size
// its table entry expects.
std::string PlainFolder(const TTempTree& t) {
  t.File("app/foo/a.txt", "alpha");
  t.File("app/foo/empty", "");
  t.File("app/foo/sub/big.bin", std::string(200000, 'x') + "end", 0600);  // several copy chunks
  t.File("app/foo/sub/run.sh", "#!/bin/sh\n", 0750);
  t.Folder("app/foo/sub/locked", 0500);
  t.Folder("app/foo", 0711);
  return t / "app/foo";
}

// Cases with a reason expect a refusal, and cases with an empty reason expect removal with the
// given size.
const QuarantineCase QuarantineCases[] = {
    {"PlainFolder", PlainFolder, "", 5 + 200003 + 10, nullptr},
    {"LinkInsideIsMovedAsALink",
     [](const TTempTree& t) {
       // Lies outside the object, so moving or copying the link must leave it alone.
       t.File("elsewhere/data.txt", "not part of the object");
       t.File("app/foo/a.txt", "alpha");
       // The link text "../../elsewhere" is 15 characters, so the size is 5 + 15 = 20.
       t.Link("app/foo/to-elsewhere", "../../elsewhere");
       return t / "app/foo";
     },
     "", 5 + 15,  // a link counts the length of its text
     [](const TTempTree& t, const std::string&) {
       EXPECT_EQ(ReadFile(t / "elsewhere/data.txt"), "not part of the object");
     }},
    {"LinkAsObjectMovesOnlyTheLink",
     [](const TTempTree& t) {
       t.File("target/data.txt", "stays");
       // The object is the link itself. Its 9-character text "../target" is the whole size, and
       // the target folder stays put.
       return t.Link("app/foo", "../target");
     },
     "", 9,
     [](const TTempTree& t, const std::string& quarantined) {
       EXPECT_EQ(ReadFile(t / "target/data.txt"), "stays");
       EXPECT_TRUE(std::filesystem::is_symlink(quarantined));
     }},
    {"LinkToAProtectedFolderMayGo",
     [](const TTempTree& t) { return t.Link("app/foo", "../protected"); }, "", 12,
     [](const TTempTree& t, const std::string&) {
       // Only the 12-character link "../protected" is taken; the protected folder's file is still
       // readable afterwards.
       EXPECT_EQ(ReadFile(t / "protected/keep.txt"), "system file");
     }},
    {"ProtectedFolderItself", [](const TTempTree& t) { return t / "protected"; },
     "protected folder"},
    {"ProtectedFolderThroughALinkedParent",
     [](const TTempTree& t) {
       // The alias points to the root, so alias/protected/ reaches the protected folder by another
       // name. The refusal shows the path is resolved before the protected check.
       t.Link("alias", t.Root());
       return t / "alias/protected/";
     },
     "protected folder"},
    {"ContainsTheSettingsFolder", [](const TTempTree& t) { return t.Root(); },
     "contains the protected folder {root}/settings"},
    {"SettingsFolder", [](const TTempTree& t) { return t / "settings"; }, "protected folder"},
    {"NotFound", [](const TTempTree& t) { return t / "app/none"; }, "not found"},
    {"AFile", [](const TTempTree& t) { return t.File("app/file", "x"); }, "not a folder"},
    {"DanglingLink", [](const TTempTree& t) { return t.Link("app/dangling", t / "none"); },
     "not a folder"},
    {"LinkToAFile",
     [](const TTempTree& t) { return t.Link("app/tofile", t.File("app/file", "x")); },
     "not a folder"},
    {"RelativePath", [](const TTempTree&) { return std::string("app/foo"); },
     "not an absolute path"},
    {"DotDotPath",
     [](const TTempTree& t) {
       // The path ends in "..", and that alone gets it refused, although it names an existing
       // folder.
       t.Folder("app/foo");
       return t / "app/foo/..";
     },
     "path ends in . or .."},
    {"InsideTheQuarantine",
     [](const TTempTree& t) { return t.Folder("settings/Quarantine/old/object"); },
     "already in quarantine"},
};

// Combines all 15 object cases with the 3 modes into 45 tests.
INSTANTIATE_TEST_SUITE_P(Objects, QuarantineTable,
                         ::testing::Combine(::testing::ValuesIn(QuarantineCases),
                                            ::testing::Values(mmRename, mmAcrossDevices, mmNoFlag)),
                         [](const auto& info) {
                           // The joined name, e.g. "PlainFolder_AcrossDevices", must be a valid
                           // gtest name, so case names hold only letters and digits.
                           return std::get<0>(info.param).name + "_" +
                                  ModeName(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------------------------------------
// The record, the id and what a failed move leaves.

class QuarantineTest : public QuarantineFixture, public ::testing::Test {};

// The hooked rename step looks at the disk at the moment of the rename. The object must still be
// in place, and the record must already sit beside rename.To.
TEST_F(QuarantineTest, RecordIsOnDiskBeforeTheMove) {
  FTree.File("app/foo/a.txt", "alpha");
  std::string object = FTree / "app/foo";
  // A fixed clock makes the id and the Time line predictable. The id is the stamp plus a counter
  // starting at 1.
  FQuarantine.SetClock([] { return std::time_t(1418472000); });  // 2014-12-13 12:00:00 UTC
  bool objectStillInPlace = false;
  std::string recordText;
  FQuarantine.SetRenameStep([&](const TRenameAt& rename) {
    objectStillInPlace = Exists(rename.From);
    // The record is the file "record" in the id folder that is the parent of the rename target.
    recordText = ReadFile(std::filesystem::path(rename.To).parent_path().string() + "/record");
    return RenameNoReplace(rename);
  });

  TQuarantineResult result = FQuarantine.Quarantine(object, "Foo; Toolbar");

  ASSERT_TRUE(result.Removed) << result.Reason;
  EXPECT_EQ(result.Id, "20141213-120000-1");
  EXPECT_TRUE(objectStillInPlace);
  // Lines are key=value with CRLF ends, and the name keeps its semicolon unchanged. Before the
  // rename, the State is moving and the Step is rename. Origin holds the device:inode of the
  // object's parent folder, and Holder that of the id folder.
  EXPECT_EQ(recordText, "Id=20141213-120000-1\r\nPath=" + object +
                            "\r\nName=Foo; Toolbar\r\nTime=2014-12-13T12:00:00Z\r\nSize=5\r\n"
                            "State=moving\r\nStep=rename\r\nOrigin=" +
                            IdentityText(FTree / "app") + "\r\nHolder=" +
                            IdentityText(FQuarantine.Folder() + "/" + result.Id) + "\r\n");
}

TEST_F(QuarantineTest, FailedMoveKeepsTheObjectAndDropsItsRecord) {
  std::string object = FTree.Folder("app/foo");
  FTree.File("app/foo/a.txt", "alpha");
  auto before = Snapshot(object);
  // The rename fails with a code that has no fallback, so the move stops at once.
  FQuarantine.SetRenameStep([](const TRenameAt&) { return EACCES; });

  TQuarantineResult result = FQuarantine.Quarantine(object, "Foo");

  EXPECT_FALSE(result.Removed);
  // The reason carries the system's text for the errno.
  EXPECT_NE(result.Reason.find("Permission denied"), std::string::npos) << result.Reason;
  EXPECT_EQ(result.Id, "");
  EXPECT_EQ(Snapshot(object), before);
  EXPECT_TRUE(test::EntryFolders(FQuarantine.Folder()).empty()) << "no record, no id folder left";
}

// The copy path reaches the FIFO only after a.txt, so a partial copy exists when it fails. It must
// be deleted along with its id folder, and the original stays whole.
TEST_F(QuarantineTest, FailedCopyAcrossDevicesRemovesThePartialCopyAndKeepsTheOriginal) {
  std::string object = FTree.Folder("app/foo");
  FTree.File("app/foo/a.txt", "copied before the failure");
  ASSERT_EQ(::mkfifo((object + "/z-pipe").c_str(), 0644), 0);  // cannot be copied, comes last
  auto before = Snapshot(object);
  FQuarantine.SetRenameStep(RenameStepFor(mmAcrossDevices));

  TQuarantineResult result = FQuarantine.Quarantine(object, "Foo");

  EXPECT_FALSE(result.Removed);
  EXPECT_EQ(result.Reason, "cannot copy the special file " + object + "/z-pipe");
  EXPECT_EQ(Snapshot(object), before);
  EXPECT_TRUE(test::EntryFolders(FQuarantine.Folder()).empty());
}

// Makes a file undeletable, even for root, for as long as it lives.
class TImmutableFile {
 public:
  // FSet remembers whether the flag was actually set. The destructor then only clears what it set,
  // so the temporary tree can still be deleted afterwards.
  explicit TImmutableFile(const std::string& path) : FPath(path) { FSet = SetFlag(true); }
  ~TImmutableFile() {
    if (FSet) SetFlag(false);
  }
  bool Set() const { return FSet; }

 private:
  // Reads the inode flags and writes them back with only the immutable bit changed, keeping the
  // other bits. It returns false if the open or either ioctl fails.
  bool SetFlag(bool on) {
    int fd = ::open(FPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  }

  std::string FPath;
  bool FSet = false;
};

// The copy path copies the whole object, but deleting the original stops at the immutable file.
// The result is then not Removed, but it keeps an id, a full copy and a listed record that points
// back at the original path.
TEST_F(QuarantineTest, OriginalThatCannotGoCompletelyKeepsItsRecord) {
  std::string object = FTree.Folder("app/foo");
  FTree.File("app/foo/a.txt", "alpha");
  TImmutableFile stuck(FTree.File("app/foo/stuck.txt", "cannot be unlinked"));
  if (!stuck.Set())
    GTEST_SKIP() << "no immutable files here (needs root and a file system with them)";
  auto before = Snapshot(object);
  FQuarantine.SetRenameStep(RenameStepFor(mmAcrossDevices));

  TQuarantineResult result = FQuarantine.Quarantine(object, "Foo");

  EXPECT_FALSE(result.Removed);
  ASSERT_NE(result.Id, "") << "the quarantine holds a whole copy";
  std::string quarantined = FQuarantine.Folder() + "/" + result.Id + "/object";
  EXPECT_EQ(result.Reason,
            "removed only in part: 1 entries could not be removed and were left in place");
  EXPECT_EQ(Snapshot(quarantined), before);
  EXPECT_EQ(ReadFile(object + "/stuck.txt"), "cannot be unlinked");
  ASSERT_EQ(FQuarantine.List().size(), 1u);
  EXPECT_EQ(FQuarantine.List()[0].Path, object);
}

TEST_F(QuarantineTest, NameClashesNeverReplaceAnything) {
  // Two objects of the same name in the same second, and a folder that already holds the
  // first id: each gets an id of its own, the stranger stays as it was.
  FQuarantine.SetClock([] { return std::time_t(1418472000); });
  // A folder under the first id but with no record: the quarantine must skip it, leave its file
  // alone, and not list it.
  FTree.File("settings/Quarantine/20141213-120000-1/mine.txt", "not the quarantine's");
  std::string first = FTree.Folder("a/foo");
  FTree.File("a/foo/one.txt", "1");
  std::string second = FTree.Folder("b/foo");
  FTree.File("b/foo/two.txt", "2");

  TQuarantineResult r1 = FQuarantine.Quarantine(first, "Foo");
  TQuarantineResult r2 = FQuarantine.Quarantine(second, "Foo");

  ASSERT_TRUE(r1.Removed && r2.Removed) << r1.Reason << r2.Reason;
  // Id -1 is taken by the stranger's folder, so the two objects in the same second get the
  // counters 2 and 3.
  EXPECT_EQ(r1.Id, "20141213-120000-2");
  EXPECT_EQ(r2.Id, "20141213-120000-3");
  EXPECT_EQ(ReadFile(FQuarantine.Folder() + "/20141213-120000-1/mine.txt"), "not the quarantine's");
  ASSERT_EQ(FQuarantine.List().size(), 2u) << "a folder without a record is not listed";

  // Restoring in reverse order shows each id puts back its own object, whatever the order.
  FQuarantine.Restore(r2.Id);
  FQuarantine.Restore(r1.Id);
  EXPECT_EQ(ReadFile(first + "/one.txt"), "1");
  EXPECT_EQ(ReadFile(second + "/two.txt"), "2");
}

// ---------------------------------------------------------------------------------------------
// Restoring.

class RestoreTable : public QuarantineFixture, public ::testing::TestWithParam<TMoveMode> {};

TEST_P(RestoreTable, PutsTheObjectBackAndDropsTheRecord) {
  std::string object = PlainFolder(FTree);
  // A dangling link must come back as the same link, not be followed.
  FTree.Link("app/foo/link", "../../nowhere");
  auto before = Snapshot(object);
  FQuarantine.SetRenameStep(RenameStepFor(GetParam()));
  TQuarantineResult result = FQuarantine.Quarantine(object, "Foo");
  ASSERT_TRUE(result.Removed) << result.Reason;

  FQuarantine.Restore(result.Id);

  EXPECT_EQ(Snapshot(object), before);
  EXPECT_TRUE(FQuarantine.List().empty());
  // A successful restore removes the id folder as well as the record.
  EXPECT_FALSE(Exists(FQuarantine.Folder() + "/" + result.Id));
}

TEST_P(RestoreTable, RefusesAnOccupiedPlace) {
  // An empty folder is what a plain rename would silently replace.
  for (bool occupiedByFile : {false, true}) {
    SCOPED_TRACE(occupiedByFile ? "file" : "empty folder");
    std::string object = FTree.Folder("app/foo");
    FTree.File("app/foo/a.txt", "quarantined");
    FQuarantine.SetRenameStep(RenameStepFor(GetParam()));
    TQuarantineResult result = FQuarantine.Quarantine(object, "Foo");
    ASSERT_TRUE(result.Removed) << result.Reason;
    // Something new is placed where the object was, after it was taken.
    if (occupiedByFile)
      FTree.File("app/foo", "newcomer");
    else
      FTree.Folder("app/foo");
    auto newcomer = Snapshot(object);

    // Restore signals a refusal by throwing EGrendixError. The newcomer, the quarantined copy and
    // the record must all stay as they are.
    try {
      FQuarantine.Restore(result.Id);
      ADD_FAILURE() << "restored onto an occupied place";
    } catch (const EGrendixError& error) {
      EXPECT_EQ(std::string(error.what()),
                "Cannot restore " + result.Id + ": something now stands at " + object);
    }
    EXPECT_EQ(Snapshot(object), newcomer);
    EXPECT_EQ(ReadFile(FQuarantine.Folder() + "/" + result.Id + "/object/a.txt"), "quarantined");
    // The first pass's record survives its failed restore, so the second pass checks the last
    // listed record.
    EXPECT_EQ(FQuarantine.List().back().Id, result.Id);
    // Clears the spot so the next pass can make app/foo again.
    std::filesystem::remove_all(object);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, RestoreTable,
                         ::testing::Values(mmRename, mmAcrossDevices, mmNoFlag),
                         [](const auto& info) { return ModeName(info.param); });

// Ids that are not a plain known entry name (a path through "..", "..", an empty id) get the same
// "no object" message. An entry whose record lacks "=" is reported as damaged instead.
TEST_F(QuarantineTest, RestoreRefusesUnknownIdsAndMissingParents) {
  std::string object = FTree.Folder("app/gone/foo");
  TQuarantineResult result = FQuarantine.Quarantine(object, "Foo");
  ASSERT_TRUE(result.Removed) << result.Reason;
  FTree.File("settings/Quarantine/stranger/record", "not a record");

  const std::pair<std::string, std::string> cases[] = {
      {"20990101-000000-1", "No quarantined object has the id 20990101-000000-1"},
      {"../Quarantine/" + result.Id, "No quarantined object has the id ../Quarantine/" + result.Id},
      {"..", "No quarantined object has the id .."},
      {"", "No quarantined object has the id "},
      {"stranger", "Damaged quarantine record: line without \"=\": \"not a record\""},
  };
  for (const auto& [id, text] : cases) {
    SCOPED_TRACE(id);
    try {
      FQuarantine.Restore(id);
      ADD_FAILURE() << "restored";
    } catch (const EGrendixError& error) {
      EXPECT_EQ(std::string(error.what()), text);
    }
  }

  // The object's parent folder is gone. Restore refuses rather than create it, and the record
  // stays listed.
  std::filesystem::remove_all(FTree / "app/gone");
  try {
    FQuarantine.Restore(result.Id);
    ADD_FAILURE() << "restored into a missing folder";
  } catch (const EGrendixError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot restore " + result.Id + ": the folder " +
                                             FTree / "app/gone" + " does not exist");
  }
  EXPECT_EQ(FQuarantine.List().size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// A real second file system: the object is renamed into a quarantine at its top.

class QuarantineAcrossFileSystems : public ::testing::Test {
 protected:
  // FObjects is optional, so a tree is made on the scratch file system only when one exists.
  // Otherwise the test is skipped before it is touched.
  void SetUp() override {
    if (test::ScratchFileSystem().Path.empty())
      GTEST_SKIP() << "no second file system: " << test::ScratchFileSystem().WhyNot;
    FObjects.emplace(test::ScratchFileSystem().Path);
  }
  std::string FileSystemQuarantine() const {
    // The quarantine folder at the top of the scratch file system is named from the effective user
    // id.
    return test::ScratchFileSystem().Path + "/" + TQuarantine::FileSystemFolderName(::geteuid());
  }

  std::optional<TTempTree> FObjects;
  TTempTree FSettings;
  // FSettings is declared before this member, so its root exists when the quarantine is built.
  TQuarantine FQuarantine{TQuarantine::FolderIn(FSettings.Root()),
                          test::TestPolicy(FSettings.Root())};
};

TEST_F(QuarantineAcrossFileSystems, RenamesIntoTheQuarantineAtTheTopAndBack) {
  std::string object = PlainFolder(*FObjects);
  FObjects->Link("app/foo/link", "a.txt");
  auto before = Snapshot(object);
  struct stat original {};
  ASSERT_EQ(::lstat(object.c_str(), &original), 0);

  TQuarantineResult result = FQuarantine.Quarantine(object, "Foo");

  ASSERT_TRUE(result.Removed) << result.Reason;
  EXPECT_FALSE(Exists(object));
  std::vector<TQuarantineRecord> records = FQuarantine.List();
  ASSERT_EQ(records.size(), 1u) << "the settings folder's index lists it";
  const std::string place = FileSystemQuarantine() + "/" + result.Id + "/object";
  EXPECT_EQ(records[0].Place, place);
  EXPECT_EQ(records[0].State, "complete");
  struct stat moved {};
  ASSERT_EQ(::lstat(place.c_str(), &moved), 0);
  // An equal inode shows the object was renamed within its own file system rather than copied to
  // the settings folder.
  EXPECT_EQ(moved.st_ino, original.st_ino) << "a rename, not a copy";
  struct stat folder {};
  ASSERT_EQ(::lstat(FileSystemQuarantine().c_str(), &folder), 0);
  // The per-user folder must admit only its owner.
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  EXPECT_EQ(Snapshot(place), before);

  FQuarantine.Restore(result.Id);
  EXPECT_EQ(Snapshot(object), before);
  EXPECT_TRUE(FQuarantine.List().empty());
  EXPECT_FALSE(Exists(FileSystemQuarantine() + "/" + result.Id));
}

// Each planted thing stands where the per-user folder belongs. The object must still be taken, but
// into the settings quarantine.
TEST_F(QuarantineAcrossFileSystems, AQuarantineFolderNotSafelyOursIsNotUsed) {
  // A stranger's folder, or a link planted there, could hand the object to someone else: the
  // object is copied to the settings folder's quarantine instead, and the planted thing stays.
  struct Case {
    const char* name;
    std::function<void(const std::string& path, const TTempTree& elsewhere)> plant;
  } cases[] = {
      {"link", [](const std::string& path,
                  const TTempTree& t) { std::filesystem::create_symlink(t.Folder("trap"), path); }},
      {"file", [](const std::string& path, const TTempTree&) { std::ofstream(path) << "x"; }},
      {"stranger's folder",
       [](const std::string& path, const TTempTree&) {
         std::filesystem::create_directory(path);
         // Giving the folder to another user needs root. A failing ASSERT here only leaves this
         // lambda.
         ASSERT_EQ(::chown(path.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempTree elsewhere;
    // Removes what the previous pass planted before planting anew.
    std::filesystem::remove_all(FileSystemQuarantine());
    c.plant(FileSystemQuarantine(), elsewhere);
    std::string object = FObjects->File("app/foo/a.txt", "alpha");
    // File gave the file's path; the object is its folder.
    object = FObjects->Root() + "/app/foo";
    auto before = Snapshot(object);

    TQuarantineResult result = FQuarantine.Quarantine(object, "Foo");

    ASSERT_TRUE(result.Removed) << result.Reason;
    EXPECT_EQ(Snapshot(FQuarantine.Folder() + "/" + result.Id + "/object"), before);
    if (std::string(c.name) == "link") {
      // Nothing was copied through the planted link.
      EXPECT_TRUE(std::filesystem::is_empty(elsewhere / "trap"));
    }
    std::filesystem::remove_all(FileSystemQuarantine());
  }
}

TEST_F(QuarantineAcrossFileSystems, ReadOnlyFileSystemChangesNothing) {
  const std::string mountPoint = FObjects->Folder("ro");
  // Mounting needs privileges, so without them the test is skipped.
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here to make read-only";
  FObjects->File("ro/app/foo/a.txt", "alpha");
  // The tree is filled first, then remounted read-only, so the object exists but nothing under it
  // can change.
  ASSERT_EQ(::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  auto before = Snapshot(mountPoint);

  TQuarantineResult result = FQuarantine.Quarantine(mountPoint + "/app/foo", "Foo");

  EXPECT_FALSE(result.Removed);
  // Neither the object nor the quarantine may change.
  EXPECT_EQ(result.Reason, "read-only filesystem");
  EXPECT_EQ(Snapshot(mountPoint), before);
  EXPECT_TRUE(FQuarantine.List().empty());
  ::umount2(mountPoint.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace grendix
