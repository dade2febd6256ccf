/*
 * Tests RemoveTree, which takes a path and the device its tree must be on. One test removes a tree
 * holding links to an outside folder and file and a subfolder with mode 0500, and checks that the
 * outside is unchanged. The other passes a wrong device and expects EInOutError with nothing
 * removed.
 */
#include "fs/TreeRemoval.h"
#include "core/Errors.h"
#include "support/QuarantineTestTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace grendix {
namespace {

using test::Exists;
using test::Snapshot;
using test::TTempTree;

// Uses lstat, so a link's own device is given and not its target's.
dev_t DeviceOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0);
  return st.st_dev;
}

TEST(RemoveTree, RemovesLinksNeverWhatTheyPointTo) {
  TTempTree tree;
  tree.File("outside/keep.txt", "keep");
  tree.File("object/a.txt", "alpha");
  tree.File("object/deep/er/b.txt", "bravo");
  tree.Link("object/deep/to-folder", tree / "outside");
  tree.Link("object/to-file", tree / "outside/keep.txt");
  // Set after its contents were made; with no write bit, entries inside cannot be unlinked while
  // the mode stays.
  tree.Folder("object/deep", 0500);
  auto outside = Snapshot(tree / "outside");

  RemoveTree(tree / "object", DeviceOf(tree / "object"));

  EXPECT_FALSE(Exists(tree / "object"));
  EXPECT_EQ(Snapshot(tree / "outside"), outside);
}

TEST(RemoveTree, RefusesAnObjectOnAnotherDevice) {
  TTempTree tree;
  tree.File("object/a.txt", "alpha");
  auto before = Snapshot(tree / "object");

  // Adding one gives a device number other than the real one.
  EXPECT_THROW(RemoveTree(tree / "object", DeviceOf(tree / "object") + 1), EInOutError);
  EXPECT_EQ(Snapshot(tree / "object"), before);
}

}  // namespace
}  // namespace grendix
