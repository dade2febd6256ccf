#include "app/TargetScan.h"

#include "ScanFakes.h"
#include "app/ConsoleScanView.h"
#include "app/Host.h"
#include "quarantine/Quarantine.h"
#include "support/Environment.h"
#include "support/TempFolder.h"
#include "targets/TargetTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using test::TTargetTree;
using test::TTempFolder;

// A 64-bit installation with two users, read from its hives.
void BuildInstallation(const TTargetTree& tree) {
  tree.Software(true, {{"S-1-5-21-1-1001", "%SystemDrive%\\Users\\ann"},
                       {"S-1-5-21-1-1002", "C:\\Users\\bob"}});
  tree.NtUser("Users/ann");
  tree.NtUser("Users/bob");
  tree.Folders({"Windows/SysWOW64", "Users/ann/AppData/Roaming/Bar",
                "Users/bob/AppData/Roaming/Bar", "Program Files (x86)/Foo", "TopLevel"});
}

TEST(TargetScan, ListsEachFolderOnceAcrossLinesAndProfiles) {
  TTargetTree tree;
  BuildInstallation(tree);
  TTargetScan scan({stWindows, tree.Path()});
  struct TLine {
    std::string Template;
    std::vector<std::string> Found;  // relative to the tree
    std::vector<std::vector<std::string>> Profiles;
  } lines[] = {
      {"%%appdatafolder%%\\bar",
       {"Users/ann/AppData/Roaming/Bar", "Users/bob/AppData/Roaming/Bar"},
       {{"ann"}, {"bob"}}},
      {"[programfiles32root]\\FOO", {"Program Files (x86)/Foo"}, {{"ann", "bob"}}},
      // The same folders again, through other tokens: already listed.
      {"%%af%%\\BAR", {}, {}},
      {"%%profilefolder%%\\appdata\\roaming\\bar", {}, {}},
      {"c:\\program files (x86)\\foo", {}, {}},
      {"%%localappdatafolder%%\\bar", {}, {}},
  };
  for (const TLine& line : lines) {
    SCOPED_TRACE(line.Template);
    TFoundObjects found = scan.Find(line.Template);
    ASSERT_EQ(found.Objects.size(), line.Found.size());
    for (size_t i = 0; i < line.Found.size(); ++i) {
      EXPECT_EQ(found.Objects[i].Location, tree / line.Found[i]);
      EXPECT_EQ(found.Objects[i].Profiles, line.Profiles[i]);
    }
  }
  EXPECT_EQ(scan.LogLines().front(), "Target: Windows installation " + tree.Path());

  // The folders a clean may take from below: the tokens' folders, never the drive root nor the
  // folder that holds the profiles.
  const std::vector<std::string>& known = scan.KnownFolders();
  auto has = [&](const std::string& path) {
    return std::find(known.begin(), known.end(), fs::canonical(path).string()) != known.end();
  };
  EXPECT_TRUE(has(tree / "Users/ann/AppData/Roaming"));
  EXPECT_TRUE(has(tree / "Users/bob"));
  EXPECT_TRUE(has(tree / "Program Files (x86)"));
  EXPECT_FALSE(has(tree.Path()));
  EXPECT_FALSE(has(tree / "Users"));
}

// The window's road: the host's services scan the target, and its clean moves what it found from
// its Linux path into the quarantine, but nothing outside the target's own folders.
TEST(TargetScan, HostScansAndCleansTheTargetItWasGiven) {
  TTempFolder home;
  test::TEnvironment environment;
  environment.Set("HOME", home.Path().c_str());
  environment.Set("XDG_CONFIG_HOME", (home / "config").c_str());
  TTargetTree tree;
  BuildInstallation(tree);

  THostOptions options;
  options.Target = {stWindows, tree.Path()};
  THost host(options);
  TProcessState state;
  for (const char* line : {"%%af%%\\bar=;Bar;", "%%root%%\\toplevel=;Top;"})
    state.DatabaseLines.Add(line);
  std::FILE* sink = std::fopen("/dev/null", "w");
  ASSERT_NE(sink, nullptr);
  TConsoleScanView view(sink);
  test::TScriptedBoxes boxes;
  boxes.answers = {IDYES};  // clean at once
  TScanServices services = host.ScanServices(boxes);
  services.OpenLog = [] {};
  EXPECT_EQ(services.IdleStatusBar, "Target: Windows installation " + tree.Path());
  TScanCommands commands(state, view, services);
  commands.Button1Click();
  std::fclose(sink);

  EXPECT_EQ(state.FoundCount, 3);
  EXPECT_FALSE(fs::exists(tree / "Users/ann/AppData/Roaming/Bar"));
  EXPECT_FALSE(fs::exists(tree / "Users/bob/AppData/Roaming/Bar"));
  EXPECT_TRUE(fs::exists(tree / "TopLevel"));
  std::vector<std::string> log = state.ScanLog.Lines();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Object removed -> " + tree / "Users/bob/AppData/Roaming/Bar"),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Object not removed -> " + tree / "TopLevel (not below a known folder)"),
            log.end());
  std::vector<TQuarantineRecord> held =
      TQuarantine(TQuarantine::FolderIn(host.SettingsFolder())).List();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].Path, tree / "Users/ann/AppData/Roaming/Bar");
  ASSERT_NE(host.ScannedTarget(), nullptr);
  EXPECT_EQ(host.ScannedTarget()->Target().Profiles().size(), 2u);

  // The next scan reads the target afresh.
  fs::create_directories(tree / "Users/ann/AppData/Roaming/Bar");
  boxes.answers = {IDNO};
  sink = std::fopen("/dev/null", "w");
  TConsoleScanView again(sink);
  TScanCommands(state, again, services).Button1Click();
  std::fclose(sink);
  EXPECT_EQ(state.FoundCount, 2);
}

TEST(TargetScan, RefusesAFolderThatIsNoTarget) {
  TTempFolder empty;
  THostOptions options;
  options.Target = {stWine, empty.Path()};
  EXPECT_THROW(THost{options}, EGrendixError);
}

}  // namespace
}  // namespace grendix
