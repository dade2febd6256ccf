/*
 * Tests the host remover. It takes found objects in Windows form and finds them below the drive
 * root given to TFolderTest, whatever their case. It then passes them to a quarantine remover,
 * whose policy decides what may go, and each result carries either the removal or a reason text.
 * The second test builds links and relative paths that try to leave the known folders, and checks
 * that only objects strictly below them move.
 */
#include "app/HostPathRemover.h"

#include "platform/FolderTest.h"
#include "quarantine/QuarantineRemover.h"
#include "support/QuarantineTestTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace grendix {
namespace {

// Found objects are Windows-style, lower-cased paths below a drive root; the remover finds them
// on disk again and moves them into the quarantine of the settings folder.
TEST(HostPathRemover, MovesFoundFoldersAndRefusesTopLevelOnes) {
  test::TTempFolder temp;
  const std::filesystem::path root = temp / "drive", settings = temp / "settings";
  std::filesystem::create_directories(root / "Top" / "Sub" / "Inner");
  std::filesystem::create_directories(root / "Users" / "Ann" / "Toolbar");
  std::filesystem::create_directories(settings);
  TFolderTest folderTest(root.string());
  // The policy's first list holds only the drive root. The settings folder is the policy's last
  // argument and, with a trailing slash, what the second function returns; removed folders land in
  // its Quarantine subfolder.
  TQuarantineRemover inner([&] { return TRemovalPolicy({root.string()}, {}, settings.string()); },
                           [&] { return settings.string() + "/"; });
  THostPathRemover remover(folderTest, inner);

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
  // Lower-case paths find Top/Sub and Users/Ann/Toolbar on disk. c:\top lies directly below the
  // root and is refused, and a path with nothing on disk is reported as gone.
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
  // Two folders were taken, so the quarantine holds two entries.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(settings / "Quarantine"), {}), 2);
}

// Hostile trees: each way out of the folders the tokens stand for, built inside a temporary
// tree so that a fault moves only the test's own folders.
TEST(HostPathRemover, TakesOnlyWhatLiesStrictlyBelowAKnownFolder) {
  test::TTempTree t;
  const std::string root = t / "drive", outside = t / "outside";
  t.Folder("drive/users/ann/toolbar");
  t.File("outside/srv/data", "not ours");
  t.Folder("drive/users/ann/settings");
  // viaroot leads to "/", viaoutside leads out of the drive, linkobject leads to a folder outside,
  // and l1 leads to l2 and then to ".", back into ann's folder.
  t.Link("drive/users/ann/viaroot", "/");
  t.Link("drive/users/ann/viaoutside", outside);
  t.Link("drive/users/ann/linkobject", outside + "/srv");
  t.Link("drive/users/ann/l1", "l2");
  t.Link("drive/users/ann/l2", ".");
  // relative/path exists both below the drive and in the working folder set below, so the test can
  // tell which one a relative object is taken from.
  t.Folder("drive/relative/path");
  t.Folder("cwd/relative/path");
  TFolderTest folderTest(root);
  // Here the policy's last argument is the settings folder inside ann's tree, which the reasons
  // below call the protected folder.
  TQuarantineRemover inner(
      [&] { return TRemovalPolicy({root}, {}, root + "/users/ann/settings/"); },
      [&] { return root + "/users/ann/settings/"; });
  THostPathRemover remover(folderTest, inner);
  // Reaches the outside tree through the link to "/": the absolute outside path, with its slashes
  // turned into backslashes, is appended after viaroot.
  const std::string viaRoot =
      "c:\\users\\ann\\viaroot" + std::regex_replace(outside, std::regex("/"), "\\") + "\\srv";

  struct Case {
    std::string path;
    std::string reason;  // empty: taken
    std::string gone;    // what is then gone
  } cases[] = {
      {viaRoot, "not below a known folder", ""},
      {"c:\\users\\ann\\viaoutside\\srv", "not below a known folder", ""},
      {"c:\\users\\ann\\l1\\l2\\settings", "protected folder", ""},
      {"c:\\users\\ann", "contains the protected folder " + root + "/users/ann/settings", ""},
      {"c:\\users\\ann\\..\\..\\srv", "no longer there", ""},
      {"c:\\users\\..\\users", "top-level folder", ""},
      {"c:\\users\\ann\\linkobject", "", root + "/users/ann/linkobject"},
      {"relative\\path", "", root + "/relative/path"},
      {"c:\\users\\ann\\toolbar", "", root + "/users/ann/toolbar"},
  };
  const std::string previous = std::filesystem::current_path();
  // The working folder moves into the tree for the loop and is put back before the final checks.
  std::filesystem::current_path(t / "cwd");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TRemoveResult result = remover.Remove(c.path, "Name");
    EXPECT_EQ(result.Removed, c.reason.empty());
    EXPECT_EQ(result.Reason, c.reason);
    if (!c.gone.empty()) {
      EXPECT_FALSE(test::Exists(c.gone));
    }
  }
  std::filesystem::current_path(previous);
  // Removing linkobject took only the link: the file behind it still holds its text.
  EXPECT_EQ(test::ReadFile(outside + "/srv/data"), "not ours");
  EXPECT_TRUE(std::filesystem::is_directory(t / "cwd/relative/path")) << "never the working folder";
  EXPECT_TRUE(std::filesystem::is_directory(root + "/users/ann/settings"));
}

}  // namespace
}  // namespace grendix
