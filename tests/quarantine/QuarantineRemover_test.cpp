#include "quarantine/QuarantineRemover.h"

#include "support/QuarantineTestTree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace grendix {
namespace {

// On the machine itself only the folders the tokens stand for count: "/" (what "c:" stands for
// there) is never one.
TEST(QuarantineRemover, OnTheMachineItselfOnlyTokenFoldersCount) {
  test::TTempTree t;
  t.Folder("home/.config/foo");
  t.Folder("other/foo");
  TQuarantineRemover remover(
      [&] {
        return TRemovalPolicy({t / "home", "", "/"}, {}, t / "settings/");
      },
      [&] { return t / "settings/"; });

  TRemoveResult other = remover.Remove(t / "other/foo", "Foo");
  TRemoveResult below = remover.Remove(t / "home/.config/foo", "Foo");

  EXPECT_EQ(other.Reason, "not below a known folder");
  EXPECT_TRUE(std::filesystem::is_directory(t / "other/foo"));
  EXPECT_TRUE(below.Removed) << below.Reason;
  EXPECT_FALSE(test::Exists(t / "home/.config/foo"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t / "settings/Quarantine"), {}), 1);
}

}  // namespace
}  // namespace grendix
