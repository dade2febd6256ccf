#include "targets/HostMachine.h"

#include "platform/FixedSystemFolders.h"
#include "quarantine/QuarantineRemover.h"
#include "support/QuarantineTestTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace grendix {
namespace {

// The host's road from a found object to the quarantine: the expanded, Windows-style path is
// found on disk below the drive root, then the removal policy made from the machine's own
// folders decides.
TRemoveResult RemoveFound(THostMachine& machine, const std::string& settings,
                          const std::string& path) {
  std::optional<std::string> onDisk = machine.Resolve(path);
  if (!onDisk) return {false, "no longer there"};
  TQuarantineRemover remover(
      TRemovalPolicy(machine.KnownFolders(), machine.ProtectedFolders(), settings), settings);
  return remover.Remove(*onDisk, "Name");
}

// Below the drive root and the folders the tokens stand for, and nowhere else: a folder right
// below the drive root (where a template whose look-up failed lands) stays.
TEST(HostMachine, TakesFoundFoldersOnlyBelowTheTokensFolders) {
  test::TTempFolder temp;
  const std::filesystem::path root = temp / "drive", settings = temp / "settings";
  std::filesystem::create_directories(root / "Top" / "Sub" / "Inner");
  std::filesystem::create_directories(root / "Users" / "Ann" / "Toolbar");
  std::filesystem::create_directories(settings);
  TFixedSystemFolders folders;
  folders.SetProgramFilesFolder("c:\\top");
  folders.SetSpecialFolder(CSIDL_APPDATA, "c:\\users\\ann");
  THostMachine machine(folders, folders, root.string());

  struct Case {
    const char* path;
    bool removed;
    const char* reason;
    const char* gone;  // below the drive root, when removed
  } cases[] = {
      {"c:\\users", false, "protected folder", nullptr},
      {"c:\\top", false, "protected folder", nullptr},
      {"c:\\missing\\x", false, "no longer there", nullptr},
      {"c:\\top\\sub", true, "", "Top/Sub"},
      {"c:\\users\\ann\\toolbar", true, "", "Users/Ann/Toolbar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TRemoveResult result = RemoveFound(machine, settings.string() + "/", c.path);
    EXPECT_EQ(result.Removed, c.removed);
    EXPECT_EQ(result.Reason, c.reason);
    if (c.gone) {
      EXPECT_FALSE(std::filesystem::exists(root / c.gone));
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(root / "Top"));
  EXPECT_EQ(test::EntryFolders(settings / "Quarantine").size(), 2u);
}

// Hostile trees: each way out of the folders the tokens stand for, built inside a temporary
// tree so that a fault moves only the test's own folders.
TEST(HostMachine, TakesOnlyWhatLiesStrictlyBelowAKnownFolder) {
  test::TTempTree t;
  const std::string root = t / "drive", outside = t / "outside";
  t.Folder("drive/users/ann/toolbar");
  t.File("outside/srv/data", "not ours");
  t.Folder("drive/users/ann/settings");
  t.Link("drive/users/ann/viaroot", "/");
  t.Link("drive/users/ann/viaoutside", outside);
  t.Link("drive/users/ann/linkobject", outside + "/srv");
  t.Link("drive/users/ann/l1", "l2");
  t.Link("drive/users/ann/l2", ".");
  t.Folder("drive/relative/path");
  t.Folder("cwd/relative/path");
  TFixedSystemFolders folders;
  folders.SetSpecialFolder(CSIDL_APPDATA, "c:\\users\\ann");
  folders.SetProgramFilesFolder("c:\\relative");
  THostMachine machine(folders, folders, root);
  const std::string settings = root + "/users/ann/settings/";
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
      {"c:\\users\\..\\users", "protected folder", ""},
      {"c:\\users\\ann\\linkobject", "", root + "/users/ann/linkobject"},
      {"relative\\path", "", root + "/relative/path"},
      {"c:\\users\\ann\\toolbar", "", root + "/users/ann/toolbar"},
  };
  const std::string previous = std::filesystem::current_path();
  std::filesystem::current_path(t / "cwd");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TRemoveResult result = RemoveFound(machine, settings, c.path);
    EXPECT_EQ(result.Removed, c.reason.empty());
    EXPECT_EQ(result.Reason, c.reason);
    if (!c.gone.empty()) {
      EXPECT_FALSE(test::Exists(c.gone));
    }
  }
  std::filesystem::current_path(previous);
  EXPECT_EQ(test::ReadFile(outside + "/srv/data"), "not ours");
  EXPECT_TRUE(std::filesystem::is_directory(t / "cwd/relative/path")) << "never the working folder";
  EXPECT_TRUE(std::filesystem::is_directory(root + "/users/ann/settings"));
}

}  // namespace
}  // namespace grendix
