/*
 * Exercises the machine that scans every login's profile at once. It is built from an ordered list
 * of named homes, the running user's home, that user's fixed system folders and a root path.
 * Folder templates then expand once per profile, and each folder is reported once with every
 * profile that leads to it. The same profiles bound what a clean may move and feed the autostart
 * reader, which reads a user's startup folder only inside that user's home; accounts come from the
 * password and shells files, and the host offers the whole as a scan target.
 */
#include "app/EveryUserMachine.h"

#include "app/Host.h"
#include "leftovers/StartEntryReader.h"
#include "platform/FixedSystemFolders.h"
#include "scan/FolderSignatures.h"
#include "scan/Leftovers.h"
#include "scan/ScanSession.h"
#include "support/Environment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <tuple>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

// Matches whole strings only and resolves nothing, so callers must pass paths in the form the list
// holds, canonical where the list holds canonical ones.
bool Holds(const Paths& paths, const std::string& path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// Ann keeps the standard folders, Bob's user-dirs.dirs moves his documents; the running user
// (Carl) keeps the folders the machine gives him.
class EveryUserMachineTest : public ::testing::Test {
 protected:
  // The homes "ann" and "bob" get no fixed folders, and the test expects theirs at the XDG places
  // below their homes (.config, .local/share). "carl" is the running user, so his app data is the
  // fixed settings folder, and the toolbar folder in his .config must stay unfound.
  void SetUp() override {
    for (const char* folder : {"ann/.config/BabylonToolbar", "ann/.local/share/AskToolbar",
                               "bob/.config/BabylonToolbar", "bob/Docs/Foo", "bob/Documents/Foo",
                               "carl/settings/BabylonToolbar", "carl/.config/BabylonToolbar"})
      fs::create_directories(temp / folder);
    // $HOME here is bob's own home, so his documents folder becomes bob/Docs, and the copy under
    // bob/Documents is the one that must not be found.
    temp.Write("bob/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    carl.SetUserName("carl");
    carl.SetSpecialFolder(CSIDL_APPDATA, temp / "carl/settings");
    carl.SetSpecialFolder(CSIDL_PROFILE, temp / "carl");
  }
  // Profiles are passed in the order the tests index them (0 ann, 1 bob, 2 carl), and the second
  // argument names carl's home as the running user's.
  TEveryUserMachine Machine() {
    return TEveryUserMachine(
        {{"ann", temp / "ann"}, {"bob", temp / "bob"}, {"carl", temp / "carl"}}, temp / "carl",
        carl, "/");
  }

  test::TTempFolder temp;
  TFixedSystemFolders carl;
};

TEST_F(EveryUserMachineTest, FindsEachUsersFoldersOnceWithTheUsersLeadingThere) {
  TEveryUserMachine machine = Machine();
  ASSERT_EQ(machine.Profiles().size(), 3u);
  EXPECT_EQ(machine.Profiles()[1].Name, "bob");
  EXPECT_EQ(machine.Profiles()[1].LinuxFolder, temp / "bob");
  EXPECT_EQ(machine.Description(), "every user of this computer");

  struct TCase {
    std::string pathTemplate;
    Paths paths;
    std::vector<Paths> profiles;
  };
  // App data comes from .config for the XDG users and from settings for carl, local app data
  // exists for ann alone, and the personal folder follows bob's user-dirs file. A path with no
  // token is the same folder for every profile, so it gives one hit naming all three in profile
  // order.
  const TCase cases[] = {
      {"%%appdatafolder%%\\BabylonToolbar",
       {temp / "ann/.config/BabylonToolbar", temp / "bob/.config/BabylonToolbar",
        temp / "carl/settings/BabylonToolbar"},
       {{"ann"}, {"bob"}, {"carl"}}},
      {"%%localappdatafolder%%\\AskToolbar", {temp / "ann/.local/share/AskToolbar"}, {{"ann"}}},
      {"%%personalfolder%%\\Foo", {temp / "bob/Docs/Foo"}, {{"bob"}}},
      // Two users leading to one folder: listed once.
      {temp / "bob/Docs/Foo", {temp / "bob/Docs/Foo"}, {{"ann", "bob", "carl"}}},
  };
  std::unique_ptr<TFolderSearch> search = machine.NewFolderSearch();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pathTemplate);
    // Find fills this with the template's shown form; the test does not check it.
    std::string shown;
    Paths paths;
    std::vector<Paths> profiles;
    for (const TFolderHit& hit : search->Find(c.pathTemplate, shown)) {
      paths.push_back(hit.Path);
      profiles.push_back(hit.Profiles);
    }
    EXPECT_EQ(paths, c.paths);
    EXPECT_EQ(profiles, c.profiles);
  }
}

TEST_F(EveryUserMachineTest, EveryUsersFoldersBoundWhatAMoveMayTake) {
  TEveryUserMachine machine = Machine();
  // Known folders are compared as canonical paths: each profile's app data and documents folders
  // are there, carl's unused .config is not.
  const Paths known = machine.KnownFolders();
  for (const char* folder : {"ann/.config", "bob/Docs", "carl/settings"})
    EXPECT_TRUE(Holds(known, fs::canonical(temp / folder).string())) << folder;
  EXPECT_FALSE(Holds(known, fs::canonical(temp / "carl/.config").string()));
  // Protected folders are matched against the homes as given, unresolved.
  const Paths protectedFolders = machine.ProtectedFolders();
  for (const char* home : {"ann", "bob", "carl"})
    EXPECT_TRUE(Holds(protectedFolders, temp / home)) << home;
}

// An autostart file in FOLDER (made here) that starts PROGRAM.
void WriteAutostart(const test::TTempFolder& temp, const std::string& folder,
                    const std::string& name, const std::string& program) {
  // Every Exec line gets a " --tray" argument, which the reader keeps as part of the entry's
  // command.
  fs::create_directories(temp / folder);
  temp.Write(folder + "/" + name,
             "[Desktop Entry]\nType=Application\nExec=" + program + " --tray\n");
}

// Each user's own autostart file is read in that user's startup folder and named with that user;
// the machine-wide ones once; what the process's own HOME holds belongs to nobody scanned.
TEST_F(EveryUserMachineTest, EachUsersAutostartFilesAreFoundUnderThatUserOnce) {
  // carl's startup folder comes from his fixed folders, so it is set here; the XDG users'
  // autostart folders are found below their homes.
  carl.SetSpecialFolder(CSIDL_STARTUP, temp / "carl/settings/autostart");
  // Each user gets a script inside that user's toolbar folder and an autostart entry that starts
  // it.
  for (const char* user : {"ann/.config", "bob/.config", "carl/settings"}) {
    const std::string toolbar = std::string(user) + "/BabylonToolbar";
    temp.Write(toolbar + "/tb", "#!/bin/sh\n");
    WriteAutostart(temp, std::string(user) + "/autostart", "babylon.desktop",
                   temp / toolbar + "/tb");
  }
  // Reachable only through XDG_CONFIG_DIRS below, so it belongs to the machine rather than to a
  // profile, though it starts a program in bob's folder.
  WriteAutostart(temp, "xdg/autostart", "babylon-all.desktop",
                 temp / "bob/.config/BabylonToolbar/tb");
  // This entry lies in the process's own HOME and starts a program inside ann's toolbar folder,
  // yet it must not be listed: an entry belongs to whoever's folder holds the file, not to whoever
  // owns what it starts.
  WriteAutostart(temp, "intruder/.config/autostart", "intruder.desktop",
                 temp / "ann/.config/BabylonToolbar/tb");
  test::TEnvironment environment;
  environment.Set("HOME", (temp / "intruder").c_str());
  environment.Set("XDG_CONFIG_HOME", nullptr);
  environment.Set("XDG_CONFIG_DIRS", (temp / "xdg").c_str());

  TEveryUserMachine machine = Machine();
  TTextList database;
  // A single app data signature, which finds the toolbar folder in each of the three profiles.
  database.Add("%%appdatafolder%%\\BabylonToolbar=;Babylon Toolbar;");
  TTextList log;
  TScanObserver observer;
  const TScanTexts texts{[] { return std::string("d"); }, [] { return std::string("t"); },
                         [] { return std::string("w"); }};
  TScanSession session(machine, texts, log, observer);
  // Both kinds are added before BeginLog and Run, and both work from the same machine.
  session.AddKind(std::make_unique<TFolderSignatures>(database, machine));
  session.AddKind(std::make_unique<TLeftovers>(machine));
  session.BeginLog();
  ASSERT_TRUE(session.Run());

  using TListed = std::tuple<std::string, std::string, Paths>;  // what, file, profiles
  std::vector<TListed> listed;
  for (const TFoundObject& object : session.Objects())
    if (object.Kind == "leftover")
      listed.emplace_back(object.Signature, object.Path, object.Profiles);
  // Leftover paths come out resolved, so the expected ones are canonicalized the same way.
  auto real = [&](const char* path) { return fs::canonical(temp / path).string(); };
  const std::vector<TListed> expected = {
      {"Autostart file babylon.desktop of ann",
       real("ann/.config/autostart/babylon.desktop"),
       {"ann"}},
      {"Autostart file babylon-all.desktop of the machine",
       real("xdg/autostart/babylon-all.desktop"),
       {}},
      {"Autostart file babylon.desktop of bob",
       real("bob/.config/autostart/babylon.desktop"),
       {"bob"}},
      {"Autostart file babylon.desktop of carl",
       real("carl/settings/autostart/babylon.desktop"),
       {"carl"}},
  };
  // Both sides are sorted, so the order in which entries are found is not under test.
  std::sort(listed.begin(), listed.end());
  std::vector<TListed> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(listed, sorted);
}

// Root lists a user's folder only as far as that user's own home holds it: a link out of it
// would pass someone else's files off as that user's.
TEST_F(EveryUserMachineTest, AnAutostartFolderALinkLeadsOutOfItsHomeIsNotRead) {
  // ann's autostart folder is a link to a folder outside her home, bob's a link to one inside his;
  // only the second may be read.
  WriteAutostart(temp, "elsewhere/autostart", "other.desktop", "/opt/other/run");
  fs::create_symlink(temp / "elsewhere/autostart", temp / "ann/.config/autostart");
  WriteAutostart(temp, "bob/dotfiles/autostart", "own.desktop", "/opt/own/run");
  fs::create_symlink(temp / "bob/dotfiles/autostart", temp / "bob/.config/autostart");
  TEveryUserMachine machine = Machine();
  TStartEntryReader reader(machine, TAutostartPlaces{});
  std::vector<std::string> warnings;
  // Profile 0 is ann: her linked folder gives no entries and one warning instead.
  EXPECT_TRUE(reader.ProfileEntries(0, warnings).empty());
  ASSERT_EQ(warnings.size(), 1u);
  // The warning names the link where it lies in the home, not where it leads.
  EXPECT_EQ(warnings[0], "The autostart folder " + temp / "ann/.config/autostart" +
                             " of ann leads out of " + temp / "ann" + ": not read");
  warnings.clear();
  const std::vector<TStartEntry> bobs = reader.ProfileEntries(1, warnings);
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(bobs.size(), 1u);
  EXPECT_EQ(bobs[0].Command, "/opt/own/run --tray");
  // The entry's file is named by its resolved place under dotfiles, not by the link path.
  EXPECT_EQ(bobs[0].Parts.at(0).File,
            fs::canonical(temp / "bob/dotfiles/autostart").string() + "/own.desktop");
}

// Three accounts: ann's home exists and her shell is listed; gone has a listed shell but no home;
// daemon shares ann's home, but its shell is not in the shells file. Only the first survives, and
// it is named after the owner of the home rather than after its passwd name.
TEST(EveryUser, LoginAccountsAreNamedAfterTheirHomesOwner) {
  test::TTempFolder temp;
  fs::create_directories(temp / "ann");
  const std::string passwd =
      temp.Write("passwd", "ann:x:1000:1000::" + temp / "ann" + ":/bin/bash\n" +
                               "gone:x:1001:1001::" + temp / "gone" + ":/bin/bash\n" +
                               "daemon:x:1:1::" + temp / "ann" + ":/usr/sbin/nologin\n");
  const std::string shells = temp.Write("shells", "/bin/bash\n");
  const std::vector<TLogin> logins = LoginAccounts(passwd, shells);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].Home, temp / "ann");
  EXPECT_EQ(logins[0].Name, ::getpwuid(::geteuid())->pw_name);  // the test made the home
}

// The host scans every user once it is told to, and says so while idle and in its log.
TEST(EveryUser, HostTakesEveryUserAsATarget) {
  test::TTempFolder home;
  test::TEnvironment environment;
  environment.Set("HOME", home.Path().c_str());
  environment.Set("XDG_CONFIG_HOME", (home / "config").c_str());
  THost host;
  host.ChooseTarget({stEveryUser, ""});
  // Idle, the status bar reads "Target: " followed by the machine's description.
  EXPECT_EQ(host.IdleStatusBar(), "Target: every user of this computer");
  std::unique_ptr<TMachine> machine = host.OpenMachine();
  EXPECT_EQ(machine->Description(), "every user of this computer");
  EXPECT_EQ(machine->Kind(), mkHost);
}

}  // namespace
}  // namespace grendix
