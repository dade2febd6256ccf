#include "quarantine/Quarantine.h"

#include "ScratchFileSystem.h"
#include "TestPolicy.h"
#include "core/Errors.h"
#include "support/QuarantineTestTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>

namespace grendix {
namespace {

using test::Exists;
using test::ReadFile;
using test::TTempTree;

// Where the objects lie: a tree shaped like the host's, one like a Wine prefix's, and the
// host's on another file system than the settings folder.
struct TRaceTree {
  const char* Name;
  const char* Known;  // the known folder, relative to the objects' tree
  bool OtherFileSystem;
};

const TRaceTree RaceTrees[] = {
    {"Host", "home/ann/.config", false},
    {"Target", "pfx/drive_c/users/ann/AppData/Roaming", false},
    {"AcrossFileSystems", "home/ann/.config", true},
};

void PrintTo(const TRaceTree& tree, std::ostream* out) {
  *out << tree.Name;
}

// The checks pass, and then, at the very step that moves the object, its parent folder is
// swapped for a link to a folder outside: the move must not follow it.
class QuarantineRace : public ::testing::TestWithParam<TRaceTree> {
 protected:
  void SetUp() override {
    std::string base = std::filesystem::temp_directory_path().string();
    if (GetParam().OtherFileSystem) {
      base = test::ScratchFileSystem().Path;
      if (base.empty())
        GTEST_SKIP() << "no second file system: " << test::ScratchFileSystem().WhyNot;
      if (test::DeviceOf(base) == test::DeviceOf(FSettings.Root()))
        GTEST_SKIP() << base << " lies on the temporary folder's file system";
    }
    FObjects.emplace(base);
    FKnown = CanonicalFolder(FObjects->Folder(GetParam().Known));
    FParent = FKnown + "/Vendor";
    FObjects->File(std::string(GetParam().Known) + "/Vendor/Bar/data.txt", "the toolbar");
    FOutside = CanonicalFolder(FObjects->Folder("outside"));
    FQuarantine.emplace(TQuarantine::FolderIn(FSettings.Root()),
                        TRemovalPolicy({FKnown}, {}, FSettings.Root()));
  }

  // At the move step, Vendor goes aside and a link to the outside folder takes its place.
  void SwapTheParentAtTheMove() {
    FQuarantine->SetStepHook([this](const std::string& point) {
      if (point != "rename" || FSwapped) return;
      FSwapped = true;
      ASSERT_EQ(std::rename(FParent.c_str(), (FParent + ".aside").c_str()), 0);
      std::filesystem::create_directory_symlink(FOutside, FParent);
    });
  }

  TTempTree FSettings;
  std::optional<TTempTree> FObjects;
  std::optional<TQuarantine> FQuarantine;
  std::string FKnown, FParent, FOutside;
  bool FSwapped = false;
};

TEST_P(QuarantineRace, TakingDoesNotFollowAParentSwappedForALink) {
  FObjects->File("outside/Bar/secret.txt", "not the toolbar");
  SwapTheParentAtTheMove();

  TQuarantineResult result = FQuarantine->Quarantine(FParent + "/Bar", "Bar");

  EXPECT_TRUE(FSwapped);
  EXPECT_FALSE(result.Removed) << "moved through the link";
  EXPECT_EQ(ReadFile(FOutside + "/Bar/secret.txt"), "not the toolbar");
  EXPECT_EQ(ReadFile(FParent + ".aside/Bar/data.txt"), "the toolbar");
  EXPECT_TRUE(FQuarantine->List().empty());
}

TEST_P(QuarantineRace, RestoringDoesNotFollowAParentSwappedForALink) {
  TQuarantineResult taken = FQuarantine->Quarantine(FParent + "/Bar", "Bar");
  ASSERT_TRUE(taken.Removed) << taken.Reason;
  SwapTheParentAtTheMove();

  EXPECT_THROW(FQuarantine->Restore(taken.Id), EGrendixError);

  EXPECT_TRUE(FSwapped);
  EXPECT_FALSE(Exists(FOutside + "/Bar")) << "restored through the link";
  EXPECT_FALSE(Exists(FParent + ".aside/Bar"));
  std::vector<TQuarantineRecord> records = FQuarantine->List();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].State, "complete");
  EXPECT_EQ(ReadFile(records[0].Place + "/data.txt"), "the toolbar");
  // A file system's quarantine outlives the test's trees: its entry goes with the test.
  std::filesystem::remove_all(std::filesystem::path(records[0].Place).parent_path());
}

INSTANTIATE_TEST_SUITE_P(Trees, QuarantineRace, ::testing::ValuesIn(RaceTrees),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace grendix
