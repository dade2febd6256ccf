#include "TestPolicy.h"
#include "core/Errors.h"
#include "quarantine/Quarantine.h"
#include "support/QuarantineTestTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace grendix {
namespace {

using test::Exists;
using test::ReadFile;
using test::Snapshot;
using test::TTempTree;

// Appends TEXT to the content a change is handed.
TFileEdit Append(const std::string& text) {
  return [text](const std::string& content) { return content + text; };
}

// A kill where the quarantine says it is about to change something on disk.
struct TKilled {};

class QuarantineFileChange : public ::testing::Test {
 protected:
  TQuarantine Make() const {
    return TQuarantine(TQuarantine::FolderIn(FTree.Folder("settings")),
                       test::TestPolicy(FTree.Folder("settings")));
  }
  // The names in the file's folder: a copy left beside the file would show here.
  std::vector<std::string> Beside() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FTree / "profile"))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TTempTree FTree;
  std::string FFile = FTree.File("profile/Preferences", "{\"a\":1}", 0640);
};

TEST_F(QuarantineFileChange, ChangesInPlaceAndRestoreWritesTheOldBytesBack) {
  TQuarantine quarantine = Make();
  const TQuarantineResult result = quarantine.ChangeFile(FFile, "Foo", Append(",changed"));
  ASSERT_TRUE(result.Removed) << result.Reason;
  EXPECT_EQ(ReadFile(FFile), "{\"a\":1},changed");
  struct stat st {};
  ASSERT_EQ(::stat(FFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Beside(), std::vector<std::string>{"Preferences"});

  const std::vector<TQuarantineRecord> listed = quarantine.List();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].Kind, "file");
  EXPECT_EQ(listed[0].Path, std::filesystem::canonical(FFile).string());
  EXPECT_EQ(listed[0].State, "complete");
  EXPECT_EQ(ReadFile(listed[0].Place), "{\"a\":1}");

  quarantine.Restore(result.Id);
  EXPECT_EQ(ReadFile(FFile), "{\"a\":1}");
  EXPECT_TRUE(quarantine.List().empty());
  EXPECT_EQ(Beside(), std::vector<std::string>{"Preferences"});
}

TEST_F(QuarantineFileChange, RefusesWhatItCannotChangeSafelyAndChangesNothing) {
  const std::string other = FTree.File("elsewhere/Preferences", "other");
  FTree.Link("profile/Link", other);
  FTree.Folder("profile/Folder");
  struct Case {
    std::string name;
    std::string path;
    TFileEdit change;
    std::string reason;
  };
  const auto refuse = [](const std::string&) -> std::string {
    throw EGrendixError("entry not there");
  };
  const std::vector<Case> cases = {
      {"link", FTree / "profile/Link", Append("x"), "is a link"},
      {"folder", FTree / "profile/Folder", Append("x"), "not a regular file"},
      {"missing", FTree / "profile/Missing", Append("x"), "No such file"},
      {"outside what a clean may change", "/etc/hostname", Append("x"), "may change"},
      {"relative", "profile/Preferences", Append("x"), "not a clean absolute path"},
      {"change refuses", FFile, refuse, "entry not there"},
  };
  // The quarantine's own folders may come and go; nothing else may change.
  const auto outsideSettings = [&] {
    auto entries = Snapshot(FTree.Root());
    std::erase_if(entries, [](const auto& entry) { return entry.first.starts_with("settings"); });
    return entries;
  };
  const auto before = outsideSettings();
  for (const Case& c : cases) {
    TQuarantine quarantine = Make();
    const TQuarantineResult result = quarantine.ChangeFile(c.path, "Foo", c.change);
    EXPECT_FALSE(result.Removed) << c.name;
    EXPECT_NE(result.Reason.find(c.reason), std::string::npos) << c.name << ": " << result.Reason;
    EXPECT_TRUE(quarantine.List().empty()) << c.name;
  }
  EXPECT_EQ(outsideSettings(), before);
}

TEST_F(QuarantineFileChange, RestoreRefusesAFileChangedSinceOrBusyAndWritesBackAMissingOne) {
  TQuarantine quarantine = Make();
  const std::string id = quarantine.ChangeFile(FFile, "Foo", Append(",changed")).Id;
  std::ofstream(FFile, std::ios::app) << ",by the browser";
  try {
    quarantine.Restore(id);
    ADD_FAILURE() << "restored over a newer file";
  } catch (const EGrendixError& error) {
    EXPECT_NE(std::string(error.what()).find("has changed since the clean"), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(ReadFile(FFile), "{\"a\":1},changed,by the browser");
  ASSERT_EQ(quarantine.List().size(), 1u);

  // A program that would write the file over again holds it: the restore waits for it.
  ASSERT_EQ(::unlink(FFile.c_str()), 0);
  quarantine.SetRestoreCheck([](const std::string&) { return "close the program first"; });
  EXPECT_THROW(quarantine.Restore(id), EGrendixError);
  EXPECT_FALSE(Exists(FFile));
  quarantine.SetRestoreCheck(nullptr);
  quarantine.Restore(id);
  EXPECT_EQ(ReadFile(FFile), "{\"a\":1}");
  EXPECT_TRUE(quarantine.List().empty());
}

// A kill at each step of a change, and of its restore, ends with the file wholly old or wholly
// new, the entry there exactly when the file is new, and no copy left beside the file.
TEST_F(QuarantineFileChange, AKillAtAnyStepIsEndedByTheNextRun) {
  for (const char* restoring : {"", "restore"}) {
    for (int cut = 0;; ++cut) {
      TTempTree tree;
      const std::string file = tree.File("profile/Preferences", "old");
      TQuarantine quarantine(TQuarantine::FolderIn(tree.Folder("settings")),
                             test::TestPolicy(tree.Folder("settings")));
      int point = 0;
      bool killed = false;
      std::string id;
      if (*restoring) id = quarantine.ChangeFile(file, "Foo", Append(" new")).Id;
      quarantine.SetStepHook([&](const std::string&) {
        if (point++ == cut) throw TKilled{};
      });
      try {
        if (*restoring)
          quarantine.Restore(id);
        else
          quarantine.ChangeFile(file, "Foo", Append(" new"));
      } catch (const TKilled&) {
        killed = true;
      }
      TQuarantine next(TQuarantine::FolderIn(tree.Folder("settings")),
                       test::TestPolicy(tree.Folder("settings")));
      EXPECT_TRUE(next.Recover().empty());
      const std::string content = ReadFile(file);
      const size_t entries = next.List().size();
      EXPECT_TRUE((content == "old" && entries == 0) || (content == "old new" && entries == 1))
          << restoring << " cut " << cut << ": \"" << content << "\", " << entries << " entries";
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree / "profile"), {}), 1)
          << restoring << " cut " << cut;
      if (!killed) break;
    }
  }
}

// The change is made through the folder that was checked: a folder swapped for a link while the
// copy is edited never has its files replaced.
TEST_F(QuarantineFileChange, AParentSwappedForALinkIsNotWrittenThrough) {
  const std::string other = FTree.File("elsewhere/Preferences", "other");
  TQuarantine quarantine = Make();
  quarantine.SetStepHook([&](const std::string& point) {
    if (point != "change") return;
    std::filesystem::rename(FTree / "profile", FTree / "moved");
    std::filesystem::create_directory_symlink(FTree / "elsewhere", FTree / "profile");
  });
  const TQuarantineResult result = quarantine.ChangeFile(FFile, "Foo", Append(",changed"));
  EXPECT_TRUE(result.Removed) << result.Reason;
  EXPECT_EQ(ReadFile(other), "other");
  EXPECT_EQ(ReadFile(FTree / "moved/Preferences"), "{\"a\":1},changed");
}

// Entries of one found object go back together, and the last clean goes back as a whole.
TEST_F(QuarantineFileChange, GroupsAndTheLastCleanGoBackTogether) {
  const std::string olderObject = FTree.Folder("apps/Older");
  const std::string object = FTree.Folder("apps/Foo");
  const std::string otherObject = FTree.Folder("apps/Bar");
  std::time_t now = 1000;
  TQuarantine quarantine = Make();
  quarantine.SetClock([&] { return now++; });

  quarantine.SetBatch("clean-1");
  quarantine.SetGroup("clean-1/1");
  ASSERT_TRUE(quarantine.Quarantine(olderObject, "Older").Removed);
  quarantine.SetBatch("clean-2");
  quarantine.SetGroup("clean-2/1");
  const std::string fileId = quarantine.ChangeFile(FFile, "Foo", Append(",changed")).Id;
  ASSERT_TRUE(quarantine.Quarantine(object, "Foo").Removed);
  quarantine.SetGroup("clean-2/2");
  ASSERT_TRUE(quarantine.Quarantine(otherObject, "Bar").Removed);

  const std::vector<TQuarantineRecord> group = quarantine.RestoreGroup(fileId);
  ASSERT_EQ(group.size(), 2u);
  EXPECT_EQ(group[0].DisplayName, "Foo");  // the last taken goes first
  EXPECT_EQ(group[1].Id, fileId);
  EXPECT_TRUE(Exists(object));
  EXPECT_EQ(ReadFile(FFile), "{\"a\":1}");
  EXPECT_FALSE(Exists(otherObject));

  const std::vector<TQuarantineRecord> last = quarantine.RestoreLastClean();
  ASSERT_EQ(last.size(), 1u);
  EXPECT_TRUE(Exists(otherObject));
  EXPECT_FALSE(Exists(olderObject));
  ASSERT_EQ(quarantine.List().size(), 1u);
  EXPECT_EQ(quarantine.RestoreLastClean().size(), 1u);
  EXPECT_TRUE(Exists(olderObject));
  EXPECT_TRUE(quarantine.RestoreLastClean().empty());
}

// The copy is made new and written through its own descriptor: a user who swaps it for a link,
// or links it elsewhere, before it replaces the file gets nothing written through the link and
// the change refused.
TEST_F(QuarantineFileChange, ACopySwappedForALinkOrLinkedElsewhereIsNeverWrittenThrough) {
  for (const bool hardLink : {false, true}) {
    SCOPED_TRACE(hardLink ? "hard link" : "symbolic link");
    TTempTree tree;
    const std::string file = tree.File("profile/Preferences", "{\"a\":1}");
    const std::string scratch = tree.File("scratch", "precious");
    TQuarantine quarantine(TQuarantine::FolderIn(tree.Folder("settings")),
                           test::TestPolicy(tree.Folder("settings")));
    quarantine.SetStepHook([&](const std::string& point) {
      if (point != "change") return;
      for (const auto& entry : std::filesystem::directory_iterator(tree / "profile")) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(".grendix-change-")) continue;
        if (hardLink) {
          std::filesystem::create_hard_link(entry.path(), tree / "kept-by-the-user");
        } else {
          std::filesystem::remove(entry.path());
          std::filesystem::create_symlink(scratch, entry.path());
        }
      }
    });
    const TQuarantineResult result = quarantine.ChangeFile(file, "Foo", Append(",changed"));
    EXPECT_FALSE(result.Removed);
    EXPECT_NE(result.Reason.find("replaced or linked by something else"), std::string::npos)
        << result.Reason;
    EXPECT_EQ(ReadFile(scratch), "precious");
    EXPECT_EQ(ReadFile(file), "{\"a\":1}");
    EXPECT_TRUE(quarantine.List().empty());
  }
}

// A file another user owns keeps its owner, group and mode through a change and a restore, also
// when it is restored where it went missing.
TEST_F(QuarantineFileChange, OwnerGroupAndModeAreKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  constexpr uid_t Owner = 54321;
  constexpr gid_t Group = 54322;
  ASSERT_EQ(::chown(FFile.c_str(), Owner, Group), 0);
  ASSERT_EQ(::chmod(FFile.c_str(), 0640), 0);
  const auto expectOwner = [&](const char* when) {
    struct stat st {};
    ASSERT_EQ(::stat(FFile.c_str(), &st), 0) << when;
    EXPECT_EQ(st.st_uid, Owner) << when;
    EXPECT_EQ(st.st_gid, Group) << when;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << when;
  };
  TQuarantine quarantine = Make();
  const std::string id = quarantine.ChangeFile(FFile, "Foo", Append(",changed")).Id;
  ASSERT_FALSE(id.empty());
  expectOwner("after the change");
  quarantine.Restore(id);
  expectOwner("after the restore");
  EXPECT_EQ(ReadFile(FFile), "{\"a\":1}");

  const std::string again = quarantine.ChangeFile(FFile, "Foo", Append(",changed")).Id;
  ASSERT_EQ(::unlink(FFile.c_str()), 0);
  quarantine.Restore(again);
  expectOwner("restored where it went missing");
}

// In a user's folder root acts as that user: a settings file there that is a hard link to a file
// only root may read is neither read nor kept nor replaced.
TEST_F(QuarantineFileChange, InAUsersFolderOnlyWhatTheUserMayReachIsDone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  const std::string folder = FTree.Folder("alice");
  ASSERT_EQ(::chown(folder.c_str(), 54321, 54321), 0);
  const std::string secret = FTree.File("secret", "{\"root\":\"only\"}", 0600);
  const std::string linked = FTree / "alice/Preferences";
  ASSERT_EQ(::link(secret.c_str(), linked.c_str()), 0);
  TQuarantine quarantine = Make();
  const TQuarantineResult result = quarantine.ChangeFile(linked, "Foo", Append(",changed"));
  EXPECT_FALSE(result.Removed);
  EXPECT_NE(result.Reason.find("Permission denied"), std::string::npos) << result.Reason;
  EXPECT_EQ(ReadFile(secret), "{\"root\":\"only\"}");
  EXPECT_TRUE(quarantine.List().empty());

  // The user's own file is changed, and the copy that replaced it was made by the user.
  ASSERT_EQ(::unlink(linked.c_str()), 0);
  const std::string own = FTree.File("alice/Preferences", "{}", 0600);
  ASSERT_EQ(::chown(own.c_str(), 54321, 54321), 0);
  ASSERT_TRUE(quarantine.ChangeFile(own, "Foo", Append(",changed")).Removed);
  struct stat st {};
  ASSERT_EQ(::stat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 54321u);
  EXPECT_EQ(ReadFile(own), "{},changed");
}

// Killed after the changed file replaced the old one and before the entry was complete, then the
// browser rewrote the file: the next run keeps the old bytes, it does not drop them.
TEST_F(QuarantineFileChange, ARewriteAfterAKilledChangeKeepsTheOldBytes) {
  TQuarantine quarantine = Make();
  quarantine.SetStepHook([](const std::string& point) {
    if (point.starts_with("journal complete")) throw TKilled{};
  });
  EXPECT_THROW(quarantine.ChangeFile(FFile, "Foo", Append(",changed")), TKilled);
  EXPECT_EQ(ReadFile(FFile), "{\"a\":1},changed");
  std::ofstream(FFile, std::ios::trunc) << "{\"rewritten\":true}";

  TQuarantine next = Make();
  EXPECT_TRUE(next.Recover().empty());
  const std::vector<TQuarantineRecord> listed = next.List();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(ReadFile(listed[0].Place), "{\"a\":1}");
}

// What an earlier version's Wine edit left beside the file when it was killed goes with the
// entry's recovery.
TEST_F(QuarantineFileChange, RecoveryRemovesTheTemporaryFilesOfAKilledChange) {
  TQuarantine quarantine = Make();
  std::string id;
  quarantine.SetStepHook([&](const std::string& point) {
    if (point != "change") return;
    for (const auto& entry : std::filesystem::directory_iterator(FTree / "profile"))
      if (entry.path().filename().string().starts_with(".grendix-change-"))
        std::ofstream(entry.path().string() + ".tmp-AbC123") << "half of user.reg";
    throw TKilled{};
  });
  EXPECT_THROW(quarantine.ChangeFile(FFile, "Foo", Append(",changed")), TKilled);
  ASSERT_EQ(Beside().size(), 3u);

  TQuarantine next = Make();
  EXPECT_TRUE(next.Recover().empty());
  EXPECT_EQ(Beside(), std::vector<std::string>{"Preferences"});
  EXPECT_EQ(ReadFile(FFile), "{\"a\":1}");
  EXPECT_TRUE(next.List().empty());
}

// A restore passes the rule the change passed: a file no clean may change now is not written.
TEST_F(QuarantineFileChange, RestoreOfAFileOutsideWhatAMayBeChangedIsRefused) {
  TQuarantine quarantine = Make();
  const std::string id = quarantine.ChangeFile(FFile, "Foo", Append(",changed")).Id;
  ASSERT_FALSE(id.empty());
  TQuarantine narrower(
      TQuarantine::FolderIn(FTree / "settings"),
      TRemovalPolicy({FTree / "other"}, {}, FTree / "settings", {FTree / "other"}));
  try {
    narrower.Restore(id);
    ADD_FAILURE() << "restored outside what may be changed";
  } catch (const EGrendixError& error) {
    EXPECT_NE(std::string(error.what()).find("may change"), std::string::npos) << error.what();
  }
  EXPECT_EQ(ReadFile(FFile), "{\"a\":1},changed");
  EXPECT_EQ(quarantine.List().size(), 1u);
}

}  // namespace
}  // namespace grendix
