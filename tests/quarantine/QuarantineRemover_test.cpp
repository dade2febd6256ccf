/*
 * Tests that a TQuarantineRemover quarantines only objects below the folders its TRemovalPolicy
 * names, and that a single remover, used across several BeginObject calls, files each removal or
 * file change under the key of the object begun last. TQuarantine::RestoreGroup is then expected
 * to bring back exactly that object's entries.
 */
#include "quarantine/QuarantineRemover.h"

#include "quarantine/Quarantine.h"

#include "support/QuarantineTestTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace grendix {
namespace {

// On the machine itself only the folders the tokens stand for count: "/" (what "c:" stands for
// there) is never one.
TEST(QuarantineRemover, OnTheMachineItselfOnlyTokenFoldersCount) {
  test::TTempTree t;
  t.Folder("home/.config/foo");
  t.Folder("other/foo");
  // The policy's folder list includes "/", yet other/foo is still refused, while the folder below
  // home goes into one quarantine entry.
  TQuarantineRemover remover(TRemovalPolicy({t / "home", "", "/"}, {}, t / "settings/"),
                             t / "settings/");

  TRemoveResult other = remover.Remove(t / "other/foo", "Foo");
  TRemoveResult below = remover.Remove(t / "home/.config/foo", "Foo");

  EXPECT_EQ(other.Reason, "not below a known folder");
  EXPECT_TRUE(std::filesystem::is_directory(t / "other/foo"));
  EXPECT_TRUE(below.Removed) << below.Reason;
  EXPECT_FALSE(test::Exists(t / "home/.config/foo"));
  EXPECT_EQ(test::EntryFolders(t / "settings/Quarantine").size(), 1u);
}

// One remover is one clean; what is taken under one object's key goes back with that object.
TEST(QuarantineRemover, GroupsWhatIsTakenPerObjectWithinOneClean) {
  test::TTempTree t;
  const std::string settings = t / "settings/";
  TQuarantineRemover remover(TRemovalPolicy({t / "home"}, {}, settings, {t / "home"}), settings);
  remover.BeginObject(t / "home/foo");
  ASSERT_TRUE(remover.Remove(t.Folder("home/foo"), "Foo").Removed);
  remover.BeginObject(t / "home/bar");
  ASSERT_TRUE(remover.Remove(t.Folder("home/bar"), "Bar").Removed);
  // Beginning foo again after bar means the file change joins foo's group, not bar's.
  remover.BeginObject(t / "home/foo");
  const TRemoveResult changed = remover.ChangeFile(
      t.File("home/run.reg", "Foo=1\n"), "Foo", [](const std::string&) { return std::string(); });
  ASSERT_TRUE(changed.Removed) << changed.Reason;
  EXPECT_EQ(test::ReadFile(t / "home/run.reg"), "");

  // A fresh TQuarantine on the same settings folder restores by the change's id: both foo entries
  // share one Batch and come back, the file regains its text, and bar stays gone.
  const std::vector<TQuarantineRecord> restored =
      TQuarantine(TQuarantine::FolderIn(settings),
                  TRemovalPolicy({t / "home"}, {}, settings, {t / "home"}))
          .RestoreGroup(changed.Id);
  ASSERT_EQ(restored.size(), 2u);
  EXPECT_EQ(restored[0].Batch, restored[1].Batch);
  EXPECT_TRUE(test::Exists(t / "home/foo"));
  EXPECT_FALSE(test::Exists(t / "home/bar"));
  EXPECT_EQ(test::ReadFile(t / "home/run.reg"), "Foo=1\n");
}

}  // namespace
}  // namespace grendix
