/*
 * Plants records and folders by hand and checks that TQuarantine leaves alone what it did not
 * make. A tampered record, whose place lies outside the quarantine, under another id, behind a
 * link or past "..", is reported by Recover, kept out of List and refused by Delete and Restore,
 * with the tree's snapshot unchanged. Delete also refuses when the folder now at the object's
 * place is not the one that took it. Recover removes the temporary files of interrupted writes and
 * keeps names that only resemble them.
 */
#include "quarantine/Quarantine.h"

#include "ScratchFileSystem.h"
#include "TestPolicy.h"
#include "core/Errors.h"
#include "support/QuarantineTestTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using test::Exists;
using test::ReadFile;
using test::Snapshot;
using test::TTempTree;

// The same id names the planted entry folder, its pending marker and the record inside, so all
// three describe one entry.
const std::string Id = "20261213-125701-1";

// A record planted in the settings quarantine, pointing where it should not.
struct TTamperedCase {
  std::string Name;
  // Builds what the record points at below T and gives the record.
  std::function<TQuarantineRecord(const TTempTree& t)> Record;
};

void PrintTo(const TTamperedCase& c, std::ostream* out) {
  *out << c.Name;
}

// Points the record at victim/gone, which is never created, and gives it the state and place each
// case needs.
TQuarantineRecord Planted(const TTempTree& t, const std::string& state, const std::string& place) {
  TQuarantineRecord record;
  record.Id = Id;
  record.Path = t / "victim/gone";
  record.DisplayName = "Bar";
  record.Time = 1418472000;
  record.Size = 5;
  record.State = state;
  record.Place = place;
  return record;
}

// The name TQuarantine gives a file system's quarantine folder for the effective user id; cases
// build folders of this name so their places look like real quarantine folders.
const std::string OurFolder = TQuarantine::FileSystemFolderName(::geteuid());

const TTamperedCase TamperedCases[] = {
    {"BeingDeletedWithAPlaceOutside",
     [](const TTempTree& t) { return Planted(t, "deleting", t / "victim/data"); }},
    {"CompleteWithAPlaceOutside",
     [](const TTempTree& t) { return Planted(t, "complete", t / "victim/data"); }},
    {"BeingRestoredWithAPlaceOutside",
     [](const TTempTree& t) {
       TQuarantineRecord record = Planted(t, "restoring", t / "victim/data");
       record.Step = "copy";
       record.Path = t / "victim";
       return record;
     }},
    {"AQuarantineFolderOfOursWithAnotherId",
     [](const TTempTree& t) {
       // The folder is real and holds another entry's data, but its id differs from the record's,
       // so acting on it would destroy that entry.
       t.File(OurFolder + "/20200101-000000-1/object/keep", "another entry's");
       return Planted(t, "deleting", t / (OurFolder + "/20200101-000000-1/object"));
     }},
    {"AQuarantineFolderThatIsALink",
     [](const TTempTree& t) {
       // mnt/OurFolder is itself a link into victim, so the place has the shape of a quarantine
       // folder yet resolves to victim's files.
       t.File("victim/" + Id + "/object/keep", "not ours to delete");
       t.Link("mnt/" + OurFolder, t / "victim");
       return Planted(t, "complete", t / ("mnt/" + OurFolder + "/" + Id + "/object"));
     }},
    {"AQuarantineFolderReachedThroughALink",
     [](const TTempTree& t) {
       // Here the link sits one level higher, at mnt, and the quarantine folder's name below it is
       // a real folder.
       t.File("victim/" + OurFolder + "/" + Id + "/object/keep", "not ours to delete");
       t.Link("mnt", t / "victim");
       return Planted(t, "deleting", t / ("mnt/" + OurFolder + "/" + Id + "/object"));
     }},
    {"APlaceWithDotDot",
     [](const TTempTree& t) {
       // The folder must exist for the two ".." steps to resolve, through it, to victim/data.
       t.Folder(OurFolder + "/" + Id);
       return Planted(t, "deleting", t / (OurFolder + "/" + Id + "/../../victim/data"));
     }},
};

class TamperedRecord : public ::testing::TestWithParam<TTamperedCase> {};

TEST_P(TamperedRecord, IsReportedAndNeverActedOn) {
  TTempTree t;
  t.File("victim/data/precious.txt", "precious");
  TQuarantineRecord record = GetParam().Record(t);
  const std::string quarantineFolder = TQuarantine::FolderIn(t / "settings");
  // The record goes where the quarantine below settings keeps entries, and the empty pending
  // marker makes Recover take the entry as interrupted.
  t.File("settings/Quarantine/" + Id + "/record", FormatQuarantineRecord(record));
  t.File("settings/Quarantine/.pending/" + Id, "");  // as a kill leaves it
  // Taken after the planting, so the record and its marker must also come through unchanged.
  const auto before = Snapshot(t.Root());
  TQuarantine quarantine(quarantineFolder, test::TestPolicy(t / "settings"));

  std::vector<std::string> problems = quarantine.Recover();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind(Id + ": ", 0), 0u) << problems[0];
  EXPECT_TRUE(quarantine.List().empty());
  EXPECT_THROW(quarantine.Delete(Id), EGrendixError);
  EXPECT_THROW(quarantine.Restore(Id), EGrendixError);

  EXPECT_EQ(Snapshot(t.Root()), before) << "nothing was touched, the record neither";
}

INSTANTIATE_TEST_SUITE_P(Records, TamperedRecord, ::testing::ValuesIn(TamperedCases),
                         [](const auto& info) { return info.param.Name; });

// ---------------------------------------------------------------------------------------------
// Deleting for good only what the folder that took the object still holds.

enum THolderChange { hcImposter, hcGone };

struct THolderCase {
  std::string Name;
  bool OtherFileSystem;
  THolderChange Change;
};

void PrintTo(const THolderCase& c, std::ostream* out) {
  *out << c.Name;
}

// Beside its record the holding folder is the entry folder, which also holds the record, so the
// gone case is run only on another file system.
const THolderCase HolderCases[] = {
    {"BesideItsRecord_AnotherFolderInItsPlace", false, hcImposter},
    {"OnAnotherFileSystem_AnotherFolderInItsPlace", true, hcImposter},
    {"OnAnotherFileSystem_ItsFolderGone", true, hcGone},
};

class DeleteHolder : public ::testing::TestWithParam<THolderCase> {};

TEST_P(DeleteHolder, RefusesWhenTheFolderHoldingTheObjectIsNotTheOneThatTookIt) {
  const THolderCase& c = GetParam();
  std::string base = fs::temp_directory_path().string();
  if (c.OtherFileSystem) {
    base = test::ScratchFileSystem().Path;
    if (base.empty()) GTEST_SKIP() << "no second file system: " << test::ScratchFileSystem().WhyNot;
  }
  TTempTree settings;
  TTempTree objects(base);
  objects.File("app/Bar/data.txt", "the toolbar");
  TQuarantine quarantine(TQuarantine::FolderIn(settings.Root()), test::TestPolicy(settings.Root()));
  // An id of its own: a file system's quarantine is shared by every test that uses it.
  quarantine.SetClock([] { return std::time_t(946684800); });
  TQuarantineResult taken = quarantine.Quarantine(objects / "app/Bar", "Bar");
  ASSERT_TRUE(taken.Removed) << taken.Reason;
  const std::string place = quarantine.List().at(0).Place;
  // The folder that took the object is the parent of its place; on another file system it must not
  // be the entry folder in the settings quarantine.
  const std::string holder = fs::path(place).parent_path().string();
  if (c.OtherFileSystem) {
    ASSERT_NE(holder, quarantine.Folder() + "/" + taken.Id) << "not on the other file system";
  }
  const std::string aside = fs::path(holder).parent_path().string() + "/.aside-" + taken.Id;

  // As if another file system were mounted over the one that holds the object, or it were not
  // mounted at all.
  ASSERT_EQ(std::rename(holder.c_str(), aside.c_str()), 0);
  if (c.Change == hcImposter) {
    fs::create_directories(place);
    std::ofstream(place + "/other.txt") << "someone else's";
    // On the settings file system the record lived in the moved folder, so a copy is put back to
    // keep the entry listed and the refusal down to the holder alone.
    if (!c.OtherFileSystem) fs::copy_file(aside + "/record", holder + "/record");
  }

  EXPECT_THROW(quarantine.Delete(taken.Id), EGrendixError);

  EXPECT_EQ(ReadFile(aside + "/object/data.txt"), "the toolbar");
  if (c.Change == hcImposter) {
    EXPECT_EQ(ReadFile(place + "/other.txt"), "someone else's");
  }
  if (c.OtherFileSystem) {
    EXPECT_EQ(quarantine.List().size(), 1u) << "the record stays";
  }
  // Removed by hand: the scratch file system's quarantine folder does not lie below the test's
  // trees.
  fs::remove_all(aside);
  if (c.OtherFileSystem) fs::remove_all(holder);
}

INSTANTIATE_TEST_SUITE_P(Holders, DeleteHolder, ::testing::ValuesIn(HolderCases),
                         [](const auto& info) { return info.param.Name; });

// ---------------------------------------------------------------------------------------------
// A kill while a record or a manifest was being written leaves its temporary file.

TEST(QuarantineRecovery, RemovesTheTemporaryFilesOfInterruptedWrites) {
  TTempTree settings;
  TTempTree objects;
  objects.File("app/Bar/data.txt", "the toolbar");
  TQuarantine quarantine(TQuarantine::FolderIn(settings.Root()), test::TestPolicy(settings.Root()));
  TQuarantineResult taken = quarantine.Quarantine(objects / "app/Bar", "Bar");
  ASSERT_TRUE(taken.Removed) << taken.Reason;
  const std::string entry = quarantine.Folder() + "/" + taken.Id;
  // Files named as a half-written manifest or record would be, beside a finished entry.
  settings.File("Quarantine/" + taken.Id + "/manifest.tmp-a1B2c3", "half a manifest");
  settings.File("Quarantine/" + taken.Id + "/record.tmp-Zz9Yy8", "half a record");
  // Claimed by a run killed while it wrote the first record.
  settings.File("Quarantine/20200101-000000-1/record.tmp-q1W2e3", "Id=2020");
  // ".tmpfile" lacks the "-" after ".tmp", and Recover keeps it.
  settings.File("Quarantine/" + taken.Id + "/manifest.tmpfile", "not a temporary of ours");
  // A kill leaves each of them marked as not complete.
  settings.File("Quarantine/.pending/" + taken.Id, "");
  settings.File("Quarantine/.pending/20200101-000000-1", "");

  EXPECT_TRUE(quarantine.Recover().empty());

  EXPECT_FALSE(Exists(entry + "/manifest.tmp-a1B2c3"));
  EXPECT_FALSE(Exists(entry + "/record.tmp-Zz9Yy8"));
  EXPECT_FALSE(Exists(quarantine.Folder() + "/20200101-000000-1"));
  EXPECT_TRUE(Exists(entry + "/manifest.tmpfile"));
  std::vector<TQuarantineRecord> records = quarantine.List();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(ReadFile(records[0].Place + "/data.txt"), "the toolbar");
}

}  // namespace
}  // namespace grendix
