#include "quarantine/QuarantineRemover.h"

#include "platform/FixedSystemFolders.h"
#include "platform/FolderTest.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace grendix {
namespace {

// Found objects are Windows-style, lower-cased paths below a drive root; the remover finds them
// on disk again and moves them into the quarantine of the settings folder.
TEST(QuarantineRemover, MovesFoundFoldersAndRefusesTopLevelOnes) {
  testing::TTempFolder temp;
  const std::filesystem::path root = temp / "drive", settings = temp / "settings";
  std::filesystem::create_directories(root / "Top" / "Sub" / "Inner");
  std::filesystem::create_directories(root / "Users" / "Ann" / "Toolbar");
  std::filesystem::create_directories(settings);
  TFolderTest folderTest(root.string());
  TFixedSystemFolders folders;
  TQuarantineRemover remover(folderTest, folders, [&] { return settings.string() + "/"; });

  struct Case {
    const char* path;
    bool removed;
    const char* reason;
    const char* gone;  // below the drive root, when removed
  } cases[] = {
      {"c:\\top", false, "top-level folder", nullptr},
      {"c:\\missing\\x", false, "no longer there", nullptr},
      {"c:\\top\\sub", true, "", "Top/Sub"},
      {"c:\\users\\ann\\toolbar", true, "", "Users/Ann/Toolbar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TRemoveResult result = remover.Remove(c.path, "Name");
    EXPECT_EQ(result.Removed, c.removed);
    EXPECT_EQ(result.Reason, c.reason);
    if (c.gone) {
      EXPECT_FALSE(std::filesystem::exists(root / c.gone));
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(root / "Top"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(settings / "Quarantine"), {}), 2);
}

}  // namespace
}  // namespace grendix
