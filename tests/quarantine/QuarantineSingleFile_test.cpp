// A single regular file (a shortcut, a task's file) taken into the quarantine and put back,
// however the move goes; anything else handed over as a file is refused.
#include "TestPolicy.h"
#include "quarantine/Quarantine.h"
#include "support/QuarantineTestTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace grendix {
namespace {

using test::Exists;
using test::TTempTree;

TEST(QuarantineSingleFile, TakesAFileAndRestoresItWithItsBytesAndMode) {
  // Each pass replaces the rename step. EXDEV forces the copy path and EINVAL the path for a file
  // system without the no-replace flag. The file must survive all three passes with the same bytes
  // and mode.
  const std::pair<std::string, TRenameStep> modes[] = {
      {"rename", RenameNoReplace},
      {"across devices", [](const TRenameAt&) { return EXDEV; }},
      {"without the no-replace flag", [](const TRenameAt&) { return EINVAL; }},
  };
  for (const auto& [name, step] : modes) {
    SCOPED_TRACE(name);
    TTempTree tree;
    TQuarantine quarantine(TQuarantine::FolderIn(tree.Folder("settings")),
                           test::TestPolicy(tree / "settings"));
    quarantine.SetRenameStep(step);
    // The (pointer, length) constructor keeps the embedded zero bytes, so the content is 5 bytes
    // long. A plain literal would stop at the first zero.
    const std::string file = tree.File("Desktop/Babylon Search.lnk", std::string("L\0\0\0x", 5));
    // A mode other than the default shows that Restore puts the permission bits back too.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    TQuarantineResult taken = quarantine.QuarantineFile(file, "Babylon");
    ASSERT_TRUE(taken.Removed) << taken.Reason;
    EXPECT_FALSE(Exists(file));
    EXPECT_TRUE(Exists(tree / "Desktop"));  // only the file goes
    std::vector<TQuarantineRecord> listed = quarantine.List();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].Path, file);
    EXPECT_EQ(listed[0].Size, 5u);

    quarantine.Restore(taken.Id);
    EXPECT_EQ(test::ReadFile(file), std::string("L\0\0\0x", 5));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_TRUE(quarantine.List().empty());
  }
}

// QuarantineFile refuses a folder, a symlink even when it points to a regular file, and a missing
// path. Quarantine, which takes folders, refuses a regular file. None of these leaves a record or
// touches the tree.
TEST(QuarantineSingleFile, RefusesWhatIsNoRegularFileAndAFolderTakesNoFile) {
  TTempTree tree;
  TQuarantine quarantine(TQuarantine::FolderIn(tree.Folder("settings")),
                         test::TestPolicy(tree / "settings"));
  const std::string file = tree.File("objects/a.lnk", "x");
  const std::string folder = tree.Folder("objects/folder");
  ASSERT_EQ(::symlink(file.c_str(), (tree / "objects/link.lnk").c_str()), 0);
  EXPECT_EQ(quarantine.QuarantineFile(folder, "f").Reason, "not a regular file");
  EXPECT_EQ(quarantine.QuarantineFile(tree / "objects/link.lnk", "l").Reason, "not a regular file");
  EXPECT_EQ(quarantine.QuarantineFile(tree / "objects/none.lnk", "n").Reason, "not found");
  EXPECT_EQ(quarantine.Quarantine(file, "a").Reason, "not a folder");
  EXPECT_TRUE(Exists(file));
  EXPECT_TRUE(Exists(folder));
  EXPECT_TRUE(quarantine.List().empty());
}

}  // namespace
}  // namespace grendix
