/*
 * Tests scanning a Windows installation or Wine prefix as a target instead of this computer.
 * BuildInstallation makes a tree with two profiles from hive data. TFolderSignatures resolves
 * database templates against that tree and must report each folder once, whichever token reaches
 * it. THost, built with a target and with HOME and XDG_CONFIG_HOME pointed at a temporary folder,
 * supplies the services TScanCommands uses to scan and then clean into the quarantine. The clean
 * refuses anything not below the target's known folders and any profile folder. Further tests
 * cover switching the target with ChooseTarget and refusing a folder that is no target.
 */
#include "ScanFakes.h"
#include "app/Host.h"
#include "app/ScanCommands.h"
#include "quarantine/Quarantine.h"
#include "scan/FolderSignatures.h"
#include "support/Environment.h"
#include "support/TempFolder.h"
#include "targets/HiveBuilder.h"
#include "targets/TargetTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using test::TTargetTree;
using test::TTempFolder;

// A 64-bit installation with two users, read from its hives.
void BuildInstallation(const TTargetTree& tree) {
  // One profile path starts with %SystemDrive% and the other with a drive letter; both must
  // resolve into the tree.
  tree.Software(true, {{"S-1-5-21-1-1001", "%SystemDrive%\\Users\\ann"},
                       {"S-1-5-21-1-1002", "C:\\Users\\bob"}});
  tree.NtUser("Users/ann");
  tree.NtUser("Users/bob");
  // TopLevel sits at the drive root, which is not among the known folders, so a clean must refuse
  // it.
  tree.Folders({"Windows/SysWOW64", "Users/ann/AppData/Roaming/Bar",
                "Users/bob/AppData/Roaming/Bar", "Program Files (x86)/Foo", "TopLevel"});
}

TEST(TargetScan, ListsEachFolderOnceAcrossLinesAndProfiles) {
  TTargetTree tree;
  BuildInstallation(tree);
  std::unique_ptr<TTarget> target = TTarget::OpenWindows(tree.Path());
  TTextList database;
  struct TSink : TFoundSink {
    std::vector<TFoundObject> Objects;
    void Examining(const std::string&) override {}
    void Found(TFoundObject object) override { Objects.push_back(std::move(object)); }
  } sink;
  // Examine takes the index of a database line, so the list can grow between calls.
  TFolderSignatures signatures(database, *target);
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
    // Each line is appended and then examined by its index; the same signatures object remembers
    // what earlier lines listed.
    database.Add(line.Template + "=;X;");
    sink.Objects.clear();
    signatures.Examine(database.Count() - 1, sink);
    ASSERT_EQ(sink.Objects.size(), line.Found.size());
    for (size_t i = 0; i < line.Found.size(); ++i) {
      // Location is the path on this system, inside the tree.
      EXPECT_EQ(sink.Objects[i].Location, tree / line.Found[i]);
      EXPECT_EQ(sink.Objects[i].Profiles, line.Profiles[i]);
    }
  }
  EXPECT_EQ(target->Description(), "Windows installation " + tree.Path());

  // The folders a clean may take from below: the tokens' folders, never the drive root nor the
  // folder that holds the profiles.
  const std::vector<std::string> known = target->KnownFolders();
  auto has = [&](const std::string& path) {
    // Known folders are kept in canonical form, so each expected path is canonicalized before the
    // search.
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
  test::TFakeView view;
  test::TScriptedBoxes boxes;
  // The scripted box answers the question asked after the scan; IDYES starts the clean at once.
  boxes.answers = {IDYES};  // clean at once
  TScanServices services = host.ScanServices(boxes);
  // A no-op, so nothing is opened when the scan ends.
  services.OpenLog = [] {};
  EXPECT_EQ(services.IdleStatusBar, "Target: Windows installation " + tree.Path());
  TScanCommands commands(state, view, services);
  commands.StartOrAbortScan();

  // Three objects: the two Bar folders and TopLevel, of which only the Bar folders lie below known
  // folders.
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
  // Only the two Bar folders went into the quarantine; the refused TopLevel has no record.
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].Path, tree / "Users/ann/AppData/Roaming/Bar");
  ASSERT_NE(commands.Session(), nullptr);
  EXPECT_EQ(commands.Session()->Machine().Profiles().size(), 2u);

  // The next scan reads the target afresh.
  fs::create_directories(tree / "Users/ann/AppData/Roaming/Bar");
  boxes.answers = {IDNO};
  test::TFakeView again;
  // A new TScanCommands over the same state and services reads the target again: the recreated Bar
  // and the remaining TopLevel make two, and IDNO leaves them.
  TScanCommands(state, again, services).StartOrAbortScan();
  EXPECT_EQ(state.FoundCount, 2);
}

// A target whose program files value names its profiles folder: the scan lists a profile as an
// object, and the clean must leave it, on an installation and in a prefix alike.
TEST(TargetScan, NeverTakesAProfileFolder) {
  struct TCase {
    const char* Name;
    TScanTargetKind Kind;
    std::function<void(const TTargetTree&)> Build;
    std::string Profile;  // relative to the tree
  };
  const TCase cases[] = {
      {"windows", stWindows,
       [](const TTargetTree& tree) {
         // ProgramFilesDir names the profiles folder, so a template under the 32-bit program files
         // token reaches ann's profile.
         tree.Software(
             false, {{"S-1-5-21-1-1001", "C:\\Users\\ann"}}, [](test::THiveBuilder& hive) {
               hive.SetString("Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", "C:\\Users");
             });
         tree.NtUser("Users/ann");
       },
       "Users/ann"},
      {"wine", stWine,
       [](const TTargetTree& tree) {
         // A prefix laid out under drive_c, with one user's folder for the registry to name.
         tree.Folders({"drive_c/windows", "drive_c/ProgramData", "drive_c/users/wendy"});
         tree.WineRegistry("wendy",
                           "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1797176843\n"
                           "\"ProgramFilesDir\"=\"C:\\\\users\"\n");
       },
       "drive_c/users/wendy"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempFolder home;
    test::TEnvironment environment;
    environment.Set("HOME", home.Path().c_str());
    environment.Set("XDG_CONFIG_HOME", (home / "config").c_str());
    TTargetTree tree;
    c.Build(tree);
    THostOptions options;
    options.Target = {c.Kind, tree.Path()};
    THost host(options);
    TProcessState state;
    // Keeps the last path part, so "Users/ann" gives "ann" and the template names the profile
    // itself.
    const std::string name = c.Profile.substr(c.Profile.rfind('/') + 1);
    state.DatabaseLines.Add("[programfiles32root]\\" + name + "=;Profile;");
    test::TFakeView view;
    test::TScriptedBoxes boxes;
    boxes.answers = {IDYES};
    TScanServices services = host.ScanServices(boxes);
    services.OpenLog = [] {};
    TScanCommands(state, view, services).StartOrAbortScan();
    EXPECT_EQ(state.FoundCount, 1);
    EXPECT_TRUE(fs::is_directory(tree / c.Profile));
    const std::vector<std::string> log = state.ScanLog.Lines();
    // rfind with position 0 checks that the last log line starts with the refusal for the profile.
    EXPECT_EQ(log.back().rfind("Object not removed -> " + tree / c.Profile + " (", 0), 0u)
        << log.back();
    EXPECT_NE(log.back().find("protected"), std::string::npos) << log.back();
  }
}

// The window's target page changes the target of the scans that follow; a folder that is no
// target is refused and the target stays.
TEST(TargetScan, ChosenTargetServesTheNextScans) {
  TTempFolder home;
  test::TEnvironment environment;
  environment.Set("HOME", home.Path().c_str());
  environment.Set("XDG_CONFIG_HOME", (home / "config").c_str());
  TTargetTree tree;
  BuildInstallation(tree);
  TTempFolder empty;
  THost host;
  // With no target chosen the status bar is empty and the machine is this computer.
  EXPECT_EQ(host.IdleStatusBar(), "");
  EXPECT_EQ(host.OpenMachine()->Kind(), mkHost);

  // The trailing slash is dropped when the target is stored.
  host.ChooseTarget({stWindows, tree.Path() + "/"});
  EXPECT_EQ(host.Target().Path, tree.Path());
  EXPECT_EQ(host.IdleStatusBar(), "Target: Windows installation " + tree.Path());
  // Each OpenMachine reads the target afresh, and both reads give the same kind and both profiles.
  for (int scan = 0; scan < 2; ++scan) {  // the opening, then a fresh one
    std::unique_ptr<TMachine> machine = host.OpenMachine();
    EXPECT_EQ(machine->Kind(), mkWindows);
    EXPECT_EQ(machine->Profiles().size(), 2u);
  }

  // An empty folder is no Wine prefix, so the choice throws and the earlier target stays.
  EXPECT_THROW(host.ChooseTarget({stWine, empty.Path()}), EGrendixError);
  EXPECT_EQ(host.Target().Kind, stWindows);
  EXPECT_EQ(host.OpenMachine()->Kind(), mkWindows);

  // An empty choice returns to this computer.
  host.ChooseTarget({});
  EXPECT_EQ(host.IdleStatusBar(), "");
  EXPECT_EQ(host.OpenMachine()->Kind(), mkHost);
}

TEST(TargetScan, RefusesAFolderThatIsNoTarget) {
  TTempFolder empty;
  THostOptions options;
  options.Target = {stWine, empty.Path()};
  // The constructor checks the target itself, so a bad one fails before any scan.
  EXPECT_THROW(THost{options}, EGrendixError);
}

}  // namespace
}  // namespace grendix
