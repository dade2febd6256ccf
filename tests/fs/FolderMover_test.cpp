/*
 * Tests that TFolderMover refuses to move a folder onto a target that already holds something, and
 * that it reports a failed rename. Each mover gets a rename step: the real RenameNoReplace, or a
 * lambda that returns EINVAL or EXDEV without renaming anything. Every step is combined with each
 * kind of occupant and with a source that is either the folder or a link to it. After each refused
 * move, the whole tree must match its snapshot from before.
 */
#include "fs/FolderMover.h"
#include "support/QuarantineTestTree.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace grendix {
namespace {

using test::Snapshot;
using test::TTempTree;

// A rename step under a name; PrintTo prints the name, so gtest output shows the name instead of
// the function object.
struct MoverMode {
  std::string name;
  TRenameStep step;
};

// An occupant kind and a function that makes it at a path relative to the tree.
struct Occupant {
  std::string name;
  std::function<void(const TTempTree&, const std::string& relative)> make;
};

void PrintTo(const MoverMode& m, std::ostream* out) {
  *out << m.name;
}
void PrintTo(const Occupant& o, std::ostream* out) {
  *out << o.name;
}

// Neither lambda touches the disk, so any change to the tree in these cases would have to come
// from the mover itself.
const MoverMode MoverModes[] = {
    {"Rename", RenameNoReplace},
    {"NoFlag", [](const TRenameAt&) { return EINVAL; }},
    {"AcrossDevices", [](const TRenameAt&) { return EXDEV; }},
};

// An empty folder and a plain file are what rename(2) without the flag would replace.
const Occupant Occupants[] = {
    {"EmptyFolder", [](const TTempTree& t, const std::string& r) { t.Folder(r); }},
    {"FullFolder", [](const TTempTree& t, const std::string& r) { t.File(r + "/x", "x"); }},
    {"File", [](const TTempTree& t, const std::string& r) { t.File(r, "occupant"); }},
    {"Link", [](const TTempTree& t, const std::string& r) { t.Link(r, "somewhere"); }},
};

class FolderMoverNoReplace
    : public ::testing::TestWithParam<std::tuple<MoverMode, Occupant, bool>> {};

TEST_P(FolderMoverNoReplace, RefusesAnOccupiedTargetAndKeepsBoth) {
  const auto& [mode, occupant, linkObject] = GetParam();
  TTempTree tree;
  tree.File("real/a.txt", "alpha");
  // With linkObject, the source is a link named object that points at real; otherwise it is the
  // folder real itself.
  std::string from = linkObject ? tree.Link("object", "real") : tree / "real";
  occupant.make(tree, "target");
  auto before = Snapshot(tree.Root());

  EXPECT_THROW(TFolderMover(mode.step).Move(from, tree / "target"), EGrendixError);
  EXPECT_EQ(Snapshot(tree.Root()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderMoverNoReplace,
                         ::testing::Combine(::testing::ValuesIn(MoverModes),
                                            ::testing::ValuesIn(Occupants), ::testing::Bool()),
                         [](const auto& info) {
                           // Builds names such as Rename_EmptyFolder_LinkObject from the two names
                           // and the flag.
                           return std::get<0>(info.param).name + "_" +
                                  std::get<1>(info.param).name +
                                  (std::get<2>(info.param) ? "_LinkObject" : "_FolderObject");
                         });

TEST(FolderMover, ReportsTheRenameFailure) {
  TTempTree tree;
  std::string from = tree.Folder("a");
  // The step fails with EBUSY, so the message must end in the system text for that errno, and the
  // source must still exist.
  TFolderMover mover([](const TRenameAt&) { return EBUSY; });
  try {
    mover.Move(from, tree / "b");
    ADD_FAILURE() << "moved";
  } catch (const EGrendixError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot move " + from + " to " + tree / "b" + ": Device or resource busy");
  }
  EXPECT_TRUE(test::Exists(from));
}

}  // namespace
}  // namespace grendix
