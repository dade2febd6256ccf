#include "TestPolicy.h"
#include "core/Errors.h"
#include "quarantine/Quarantine.h"
#include "support/QuarantineTestTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace grendix {
namespace {

using test::Exists;
using test::ReadFile;
using test::Snapshot;
using test::TTempTree;

// Appends TEXT to the file a change is handed.
std::function<void(const std::string&)> Append(const std::string& text) {
  return [text](const std::string& copy) { std::ofstream(copy, std::ios::app) << text; };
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
    std::function<void(const std::string&)> change;
    std::string reason;
  };
  const auto refuse = [](const std::string&) { throw EGrendixError("entry not there"); };
  const std::vector<Case> cases = {
      {"link", FTree / "profile/Link", Append("x"), "is a link"},
      {"folder", FTree / "profile/Folder", Append("x"), "not a regular file"},
      {"missing", FTree / "profile/Missing", Append("x"), "No such file"},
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

TEST_F(QuarantineFileChange, RestoreRefusesAFileChangedSinceAndWritesBackAMissingOne) {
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

  ASSERT_EQ(::unlink(FFile.c_str()), 0);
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

}  // namespace
}  // namespace grendix
