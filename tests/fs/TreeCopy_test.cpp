/*
 * Tests CopyTree and VerifyTree on small trees holding files, a subfolder with its own mode, and a
 * relative link. A table of ways to spoil a fresh copy drives VerifyTreeTable: each case changes
 * one thing in the copy and gives the ending of the error VerifyTree must raise, where an empty
 * ending means the copy must pass. Further tests check that VerifyTree can be told to let entries
 * added to the original after copying pass, handing each checked entry to a callback. They also
 * check that CopyTree refuses a target that already exists and leaves it as it was.
 */
#include "fs/TreeCopy.h"
#include "core/Errors.h"
#include "support/QuarantineTestTree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace grendix {
namespace {

using test::Snapshot;
using test::TTempTree;

struct VerifyCase {
  std::string name;
  // Changes the good copy at COPY; nullptr leaves it faithful.
  std::function<void(const TTempTree&, const std::string& copy)> spoil;
  std::string difference;  // the end of the error text; empty: no error
};

void PrintTo(const VerifyCase& c, std::ostream* out) {
  *out << c.name;
}

class VerifyTreeTable : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(VerifyTreeTable, FindsEveryKindOfDifference) {
  TTempTree tree;
  tree.File("orig/a.txt", "alpha");
  // The 0600 mode differs from the 0644 that the Permissions case sets, so that case makes a real
  // change.
  tree.File("orig/sub/b.txt", "bravo", 0600);
  tree.Link("orig/sub/l", "../a.txt");
  CopyTree(tree / "orig", tree / "copy");
  // Faithful has no spoil function, so the copy stays as CopyTree made it.
  if (GetParam().spoil) GetParam().spoil(tree, tree / "copy");

  if (GetParam().difference.empty()) {
    EXPECT_NO_THROW(VerifyTree(tree / "orig", tree / "copy"));
    return;
  }
  try {
    VerifyTree(tree / "orig", tree / "copy");
    ADD_FAILURE() << "the difference went unnoticed";
  } catch (const EGrendixError& error) {
    std::string text = error.what();
    // Only the ending is compared, so the text before the relative path and reason can be
    // anything.
    EXPECT_TRUE(text.ends_with(GetParam().difference)) << text;
  }
}

// SameSizeOtherBytes keeps the length at five bytes, so only a comparison of contents can catch
// it; MissingEntry is reported against orig, the top folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyTreeTable,
    ::testing::Values(
        VerifyCase{"Faithful", nullptr, ""},
        VerifyCase{
            "SameSizeOtherBytes",
            [](const TTempTree& t, const std::string&) { t.File("copy/sub/b.txt", "brav0", 0600); },
            "sub/b.txt is not faithful: the contents differ"},
        VerifyCase{"Shorter",
                   [](const TTempTree& t, const std::string&) { t.File("copy/a.txt", "alp"); },
                   "a.txt is not faithful: the size differs"},
        VerifyCase{"Permissions",
                   [](const TTempTree&, const std::string& c) {
                     ::chmod((c + "/sub/b.txt").c_str(), 0644);
                   },
                   "sub/b.txt is not faithful: the permissions differ"},
        VerifyCase{"ExtraEntry",
                   [](const TTempTree& t, const std::string&) { t.File("copy/sub/new", ""); },
                   "sub is not faithful: the folder's entries differ"},
        VerifyCase{
            "MissingEntry",
            [](const TTempTree&, const std::string& c) { std::filesystem::remove(c + "/a.txt"); },
            "orig is not faithful: the folder's entries differ"},
        VerifyCase{"LinkText",
                   [](const TTempTree& t, const std::string& c) {
                     // A link's text cannot be rewritten in place, so it is removed and made again
                     // with another target.
                     std::filesystem::remove(c + "/sub/l");
                     t.Link("copy/sub/l", "../b.txt");
                   },
                   "sub/l is not faithful: the link text differs"},
        VerifyCase{"LinkBecameFile",
                   [](const TTempTree& t, const std::string& c) {
                     // The same name comes back as a regular file, so the kind of entry differs
                     // and not only its contents.
                     std::filesystem::remove(c + "/sub/l");
                     t.File("copy/sub/l", "alpha");
                   },
                   "sub/l is not faithful: the kind of entry differs"}),
    [](const auto& info) { return info.param.name; });

// Entries made in the original after their folder was copied are not the copy's to hold; a
// check of what was copied lets them be, and still catches everything else.
TEST(VerifyTree, OfTheCopiedEntriesOnlyAllowsNewerOnesInTheOriginal) {
  TTempTree tree;
  tree.File("orig/a.txt", "alpha");
  tree.File("orig/sub/b.txt", "bravo");
  CopyTree(tree / "orig", tree / "copy");
  tree.File("orig/sub/new.txt", "made later");
  std::vector<std::string> verified;
  // Gets the relative path and stat of each entry VerifyTree checks.
  auto collect = [&](const std::string& relative, const struct stat&) {
    verified.push_back(relative);
  };

  EXPECT_THROW(VerifyTree(tree / "orig", tree / "copy"), EGrendixError);
  // With false, new.txt in the original passes; the expected order has files before their folder
  // and the root, ".", last.
  EXPECT_NO_THROW(VerifyTree(tree / "orig", tree / "copy", collect, false));
  EXPECT_EQ(verified, (std::vector<std::string>{"a.txt", "sub/b.txt", "sub", "."}));

  // An extra entry in the copy must still fail, even with the flag false and no callback.
  tree.File("copy/sub/extra.txt", "");
  EXPECT_THROW(VerifyTree(tree / "orig", tree / "copy", {}, false), EGrendixError);
}

TEST(CopyTree, NeverWritesIntoSomethingThatStandsAtTheTarget) {
  TTempTree tree;
  tree.File("orig/a.txt", "alpha");
  tree.File("target/a.txt", "already here");
  auto before = Snapshot(tree.Root());

  // target/a.txt keeps its text, and nothing is added next to it.
  EXPECT_THROW(CopyTree(tree / "orig", tree / "target"), EInOutError);
  EXPECT_EQ(Snapshot(tree.Root()), before);
}

}  // namespace
}  // namespace grendix
