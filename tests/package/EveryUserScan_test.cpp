// grendix-scan --all-users: root only, and then every login account's home is scanned, each
// object named with its user.
#include "ScanArguments.h"

#include "app/Host.h"
#include "scan/FolderSignatures.h"
#include "scan/Leftovers.h"
#include "scan/ScanSession.h"
#include "support/Environment.h"
#include "support/HomeShell.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using test::TTempFolder;

const std::string Bin = GRENDIX_BIN_DIR;

TEST(EveryUserScan, OnlyRootMayScanEveryUser) {
  struct TCase {
    std::vector<std::string> Args;
    uid_t User;
    bool Refused;
  };
  const TCase cases[] = {
      {{"--all-users"}, 1000, true},
      {{"--all-users", "--clean", "--json", "-"}, 1, true},
      {{"--restore-last", "--all-users"}, 1000, true},
      {{"--all-users"}, 0, false},
      {{"--all-users", "--clean"}, 0, false},
      {{}, 1000, false},
      {{"--wine", "/p"}, 1000, false},
  };
  for (const TCase& c : cases) {
    std::string line;
    for (const std::string& word : c.Args) line += word + " ";
    SCOPED_TRACE(line + "as " + std::to_string(c.User));
    const TScanArguments args = ParseScanArguments(c.Args);
    try {
      CheckEveryUserAllowed(args, c.User);
      EXPECT_FALSE(c.Refused) << "allowed";
    } catch (const EGrendixError& error) {
      EXPECT_TRUE(c.Refused) << error.what();
      EXPECT_STREQ(error.what(),
                   "--all-users reads every user's home, which only root may do: run it as root "
                   "(sudo)");
    }
  }
}

// The program as built, run by a user who is not root (the tests themselves may run as root).
TEST(EveryUserScan, TheProgramRefusesEveryUserToOthersWithStatus2) {
  std::string asUser;
  if (::geteuid() == 0) {
    if (test::ShellInHome(TTempFolder(), "command -v setpriv > /dev/null") != 0)
      GTEST_SKIP() << "setpriv is needed to run as another user than root";
    asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  TTempFolder home;
  const int code = test::ShellInHome(
      home, asUser + Bin + "/grendix-scan --all-users --clean > out.txt 2> err.txt");
  EXPECT_EQ(code, 2);
  EXPECT_EQ(test::ReadFile(home / "out.txt"), "");
  EXPECT_EQ(test::ReadFile(home / "err.txt"),
            "grendix-scan: --all-users reads every user's home, which only root may do: run it "
            "as root (sudo)\n");
  EXPECT_FALSE(fs::exists(home / "config"));  // nothing written before the refusal
}

// Root's --all-users scan takes the login accounts of the passwd file: each home's folders and
// autostart files, each object named with the user it was found for.
TEST(EveryUserScan, RootScansEveryLoginAccountsHome) {
  TTempFolder temp;
  test::TEnvironment environment;
  environment.Set("HOME", (temp / "running").c_str());
  environment.Set("XDG_CONFIG_HOME", (temp / "running/.config").c_str());
  environment.Set("XDG_CONFIG_DIRS", (temp / "xdg").c_str());
  const std::vector<std::string> users = {"ann", "bob"};
  std::string passwd;
  for (size_t i = 0; i < users.size(); ++i) {
    const std::string home = temp / users[i];
    fs::create_directories(home + "/.config/Conduit");
    fs::create_directories(home + "/.config/autostart");
    temp.Write(users[i] + "/.config/Conduit/run", "#!/bin/sh\n");
    temp.Write(users[i] + "/.config/autostart/conduit.desktop",
               "[Desktop Entry]\nExec=" + home + "/.config/Conduit/run\n");
    passwd += users[i] + ":x:" + std::to_string(2000 + i) + ":100::" + home + ":/bin/bash\n";
  }
  fs::create_directories(temp / "running/.config/autostart");
  temp.Write("running/.config/autostart/conduit.desktop",
             "[Desktop Entry]\nExec=" + temp / "ann/.config/Conduit/run\n");

  TScanArguments args = ParseScanArguments({"--all-users", "--json", "-"});
  CheckEveryUserAllowed(args, 0);
  args.Host.PasswdFile = temp.Write("passwd", passwd);
  args.Host.ShellsFile = temp.Write("shells", "/bin/bash\n");
  THost host(args.Host);
  std::unique_ptr<TMachine> machine = host.OpenMachine();
  EXPECT_EQ(machine->Description(), "every user of this computer");
  ASSERT_EQ(machine->Profiles().size(), 2u);

  TTextList database;
  database.Add("%%appdatafolder%%\\Conduit=;Conduit;");
  TTextList log;
  TScanObserver observer;
  TScanSession session(*machine, host.ScanTexts(), log, observer);
  session.AddKind(std::make_unique<TFolderSignatures>(database, *machine));
  session.AddKind(std::make_unique<TLeftovers>(*machine));
  session.BeginLog();
  ASSERT_TRUE(session.Run());

  // Per home: its folder, then the autostart file pointing into it; the running user's own
  // autostart file is no login's and is not read.
  std::vector<std::pair<std::string, std::vector<std::string>>> found, expected;
  for (const TFoundObject& object : session.Objects())
    found.emplace_back(object.Path, object.Profiles);
  for (size_t i = 0; i < users.size(); ++i) {
    const TMachineProfile& profile = machine->Profiles()[i];
    EXPECT_EQ(profile.LinuxFolder, temp / users[i]);
    const std::string home = fs::canonical(temp / users[i]).string();
    expected.push_back({temp / users[i] + "/.config/Conduit", {profile.Name}});
    expected.push_back({home + "/.config/autostart/conduit.desktop", {profile.Name}});
  }
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace grendix
