#include "quarantine/Quarantine.h"

#include "ScratchFileSystem.h"
#include "TestPolicy.h"
#include "core/Errors.h"
#include "support/QuarantineTestTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

namespace grendix {
namespace {

using test::Exists;
using test::Snapshot;
using test::TTempTree;

// What a kill leaves: nothing after it runs, nothing is undone. Not an EGrendixError, so no
// handler of the program's own catches it.
struct TKilled {};

// Where the object lies and how it has to travel.
enum TWay { wRename, wCopy, wOtherFileSystem };

std::string WayName(TWay way) {
  return way == wRename ? "Rename" : way == wCopy ? "Copy" : "OtherFileSystem";
}

// The object: files, a link, an empty file, a name with a space and a per cent sign, and a
// read-only folder with a file in it (a faithful copy of it cannot be emptied before it is opened
// up again).
std::string MakeObject(const TTempTree& tree) {
  tree.File("app/foo/a.txt", "alpha");
  tree.File("app/foo/Foo Toolbar 100%.ini", "delta");
  tree.File("app/foo/empty", "");
  tree.File("app/foo/sub/b.bin", std::string(100000, 'b'));
  tree.Link("app/foo/sub/link", "../a.txt");
  tree.File("app/foo/locked/c.txt", "gamma");
  tree.Folder("app/foo/locked", 0555);
  return tree / "app/foo";
}

// Every name below FOLDER (links not followed) that the quarantine uses only while it works.
std::vector<std::string> Leftovers(const std::string& folder) {
  std::vector<std::string> found;
  if (!Exists(folder)) return found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".grendix-staging-") == 0 || name.find(".partial") != std::string::npos ||
        name == "manifest")
      found.push_back(entry.path().string());
  }
  return found;
}

// Cuts QUARANTINE's K-th step point short, as a kill or as an I/O error; COUNT counts the points
// passed and CUTAT names the one cut.
void CutAtStep(TQuarantine& quarantine, int k, bool kill, int& count, std::string& cutAt) {
  quarantine.SetStepHook([k, kill, &count, &cutAt](const std::string& point) {
    if (++count != k) return;
    cutAt = point;
    if (kill) throw TKilled();
    throw EInOutError("cut at " + point, EIO);
  });
}

class QuarantineJournal : public ::testing::TestWithParam<std::tuple<TWay, bool>> {
 protected:
  void SetUp() override {
    if (std::get<0>(GetParam()) == wOtherFileSystem) {
      if (test::ScratchFileSystem().Path.empty())
        GTEST_SKIP() << "no second file system: " << test::ScratchFileSystem().WhyNot;
      FObjectsBase = test::ScratchFileSystem().Path;
    }
  }

  // A quarantine over SETTINGS that moves as the test's way says.
  TQuarantine Make(const TTempTree& settings) const {
    TQuarantine quarantine(TQuarantine::FolderIn(settings.Root()),
                           test::TestPolicy(settings.Root()));
    if (std::get<0>(GetParam()) == wCopy)
      quarantine.SetRenameStep([](const TRenameAt&) { return EXDEV; });
    return quarantine;
  }

  // After the cut and a recovery run: the object is wholly at PATH and the quarantine empty,
  // or it is wholly in the quarantine with a complete record. Nothing half-made is left.
  // Gives true for the second.
  // An entry that fails to go from the staging folder after the commit is put back: then one
  // place holds the whole object and the other the rest of it (SPLIT allows this).
  bool ExpectWhole(TQuarantine& quarantine, const TTempTree& objects, const std::string& path,
                   const std::map<std::string, std::string>& before, bool split = false) {
    std::vector<std::string> problems = quarantine.Recover();
    EXPECT_TRUE(problems.empty()) << problems.front();
    std::vector<TQuarantineRecord> records = quarantine.List();
    if (records.empty()) {
      EXPECT_EQ(Snapshot(path), before) << "the object is back, whole";
    } else if (split && Exists(path)) {
      EXPECT_EQ(records[0].State, "complete");
      auto here = Snapshot(path), there = Snapshot(records[0].Place);
      const auto& rest = here == before ? there : here;
      EXPECT_TRUE(here == before || there == before) << "one of them whole";
      for (const auto& [relative, entry] : rest) EXPECT_EQ(before.at(relative), entry) << relative;
    } else {
      EXPECT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].State, "complete");
      EXPECT_FALSE(Exists(path));
      EXPECT_EQ(Snapshot(records[0].Place), before) << "the quarantine holds it, whole";
    }
    EXPECT_EQ(Leftovers(objects.Root()), std::vector<std::string>());
    EXPECT_EQ(Leftovers(quarantine.Folder()), std::vector<std::string>());
    return !records.empty();
  }

  std::string FObjectsBase = std::filesystem::temp_directory_path().string();
};

// The hook stops the run at its K-th point, as a kill (recovery then ends the entry) or as a
// failure (the run itself undoes it); every K up to the first run that never reaches it.
TEST_P(QuarantineJournal, TakingAnObjectCutAtEveryStepLosesNothing) {
  const bool kill = std::get<1>(GetParam());
  bool reachedEnd = false;
  int outcomes[2] = {0, 0};
  for (int k = 1; !reachedEnd && k < 500; ++k) {
    SCOPED_TRACE("cut at point " + std::to_string(k));
    TTempTree objects(FObjectsBase);
    TTempTree settings;
    const std::string object = MakeObject(objects);
    const auto before = Snapshot(object);
    TQuarantine quarantine = Make(settings);
    int count = 0;
    std::string cutAt;
    CutAtStep(quarantine, k, kill, count, cutAt);
    try {
      quarantine.Quarantine(object, "Foo");
      reachedEnd = count < k;
    } catch (const TKilled&) {
    }
    SCOPED_TRACE("at " + cutAt);
    TQuarantine after = Make(settings);
    ++outcomes[ExpectWhole(after, objects, object, before, !kill && cutAt.starts_with("release"))];
    if (HasFailure()) return;
  }
  EXPECT_TRUE(reachedEnd);
  EXPECT_GT(outcomes[0], 0) << "some cuts roll the move back";
  if (kill) {
    EXPECT_GT(outcomes[1], 0) << "some kills come after the point of no return";
  }
}

TEST_P(QuarantineJournal, RestoringAnObjectCutAtEveryStepLosesNothing) {
  const bool kill = std::get<1>(GetParam());
  bool reachedEnd = false;
  for (int k = 1; !reachedEnd && k < 500; ++k) {
    SCOPED_TRACE("cut at point " + std::to_string(k));
    TTempTree objects(FObjectsBase);
    TTempTree settings;
    const std::string object = MakeObject(objects);
    const auto before = Snapshot(object);
    TQuarantine quarantine = Make(settings);
    TQuarantineResult taken = quarantine.Quarantine(object, "Foo");
    ASSERT_TRUE(taken.Removed) << taken.Reason;
    int count = 0;
    std::string cutAt;
    CutAtStep(quarantine, k, kill, count, cutAt);
    try {
      quarantine.Restore(taken.Id);
      reachedEnd = count < k;
    } catch (const TKilled&) {
    } catch (const EGrendixError&) {
    }
    SCOPED_TRACE("at " + cutAt);
    TQuarantine after = Make(settings);
    ExpectWhole(after, objects, object, before, !kill && cutAt.starts_with("release"));
    if (HasFailure()) return;
  }
  EXPECT_TRUE(reachedEnd);
}

INSTANTIATE_TEST_SUITE_P(Ways, QuarantineJournal,
                         ::testing::Combine(::testing::Values(wRename, wCopy, wOtherFileSystem),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return WayName(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "_Killed" : "_Failed");
                         });

// A program still running in the object keeps writing through the folders it has open while
// the object is copied; what it made was never copied, so it must not go.
TEST(QuarantineCopy, EntriesMadeDuringTheCopyStayAtTheOriginalPlace) {
  TTempTree tree;
  TTempTree settings;
  const std::string object = MakeObject(tree);
  const auto before = Snapshot(object);
  TQuarantine quarantine(TQuarantine::FolderIn(settings.Root()), test::TestPolicy(settings.Root()));
  quarantine.SetRenameStep([](const TRenameAt&) { return EXDEV; });
  // Opened before the clean, as the running program would have it.
  int subFd = ::open((object + "/sub").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(subFd, 0);
  int written = 0;
  auto write = [&](const std::string& name) {
    int fd = ::openat(subFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    ++written;
  };
  quarantine.SetStepHook([&](const std::string& point) {
    if (point == "copy sub/b.bin") write("during-copy.txt");
    if (point == "verify") write("during-verify.txt");
    if (point == "release sub/link") write("during-release.txt");
  });

  TQuarantineResult result = quarantine.Quarantine(object, "Foo");
  ::close(subFd);

  EXPECT_FALSE(result.Removed);
  // The file made during the release came after its folder was listed: it is not counted, but
  // goes back with the folder that now cannot go.
  EXPECT_EQ(result.Reason,
            "removed only in part: 2 entries appeared during the clean and were left in place");
  ASSERT_EQ(written, 3);
  for (const char* name : {"during-copy.txt", "during-verify.txt", "during-release.txt"})
    EXPECT_EQ(test::ReadFile(object + "/sub/" + name), "new") << name;
  std::vector<TQuarantineRecord> records = quarantine.List();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Snapshot(records[0].Place), before) << "the copy is the object as it was";
  EXPECT_EQ(Leftovers(tree.Root()), std::vector<std::string>());
}

// A file changed after it was checked is not the file that was copied.
TEST(QuarantineCopy, AFileChangedAfterItsCheckStays) {
  TTempTree tree;
  TTempTree settings;
  const std::string object = MakeObject(tree);
  TQuarantine quarantine(TQuarantine::FolderIn(settings.Root()), test::TestPolicy(settings.Root()));
  quarantine.SetRenameStep([](const TRenameAt&) { return EXDEV; });
  int fd = ::open((object + "/a.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  quarantine.SetStepHook([&](const std::string& point) {
    if (point == "commit") {
      ASSERT_EQ(::write(fd, "+more", 5), 5);
    }
  });

  TQuarantineResult result = quarantine.Quarantine(object, "Foo");
  ::close(fd);

  EXPECT_FALSE(result.Removed);
  EXPECT_EQ(test::ReadFile(object + "/a.txt"), "alpha+more");
  EXPECT_EQ(test::ReadFile(quarantine.List()[0].Place + "/a.txt"), "alpha");
}

TEST(QuarantineDelete, RemovesTheObjectForGoodAndOnlyWhenAsked) {
  TTempTree tree;
  TTempTree settings;
  const std::string object = MakeObject(tree);
  TQuarantine quarantine(TQuarantine::FolderIn(settings.Root()), test::TestPolicy(settings.Root()));
  quarantine.SetRenameStep([](const TRenameAt&) { return EXDEV; });
  TQuarantineResult taken = quarantine.Quarantine(object, "Foo");
  ASSERT_TRUE(taken.Removed) << taken.Reason;
  const std::string place = quarantine.List()[0].Place;

  // A kill in the middle of a deletion is finished by the next run.
  quarantine.SetStepHook([](const std::string& point) {
    if (point == "delete") throw TKilled();
  });
  EXPECT_THROW(quarantine.Delete(taken.Id), TKilled);
  TQuarantine after(TQuarantine::FolderIn(settings.Root()), test::TestPolicy(settings.Root()));
  EXPECT_TRUE(after.List().empty());
  EXPECT_FALSE(Exists(place));
  EXPECT_FALSE(Exists(object));
  EXPECT_THROW(after.Delete(taken.Id), EGrendixError);
}

TEST(QuarantineFolders, ArePrivateWhateverTheUmask) {
  TTempTree tree;
  TTempTree settings;
  const std::string object = MakeObject(tree);
  mode_t old = ::umask(0);
  TQuarantine quarantine(TQuarantine::FolderIn(settings.Root() + "/new/level"),
                         test::TestPolicy(settings.Root() + "/new/level"));
  TQuarantineResult taken = quarantine.Quarantine(object, "Foo");
  ::umask(old);
  ASSERT_TRUE(taken.Removed) << taken.Reason;
  const std::string idFolder = quarantine.Folder() + "/" + taken.Id;
  const std::pair<std::string, mode_t> expected[] = {
      {settings.Root() + "/new", 0700},
      {quarantine.Folder(), 0700},
      {idFolder, 0700},
      {idFolder + "/record", 0600},
  };
  for (const auto& [path, mode] : expected) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, mode) << path;
  }
}

}  // namespace
}  // namespace grendix
