/*
 * Tests the host folder source, which maps Windows special-folder numbers, the temp folder and a
 * few registry reads onto Linux folders taken from HOME, the XDG variables and the user-dirs file.
 * Every test starts from a fixture that points those variables into a temporary folder. The
 * folders, the free helpers built on them and the path-template expansion are then checked against
 * the expected Linux paths. One test passes in its own registry reader to see the order of
 * look-ups and how an exception from that reader travels.
 */
#include "platform/HostSystemFolders.h"
#include "core/Errors.h"
#include "database/PathTemplate.h"
#include "database/ScanFolderList.h"
#include "platform/TemplateValues.h"
#include "support/Environment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace grendix {
namespace {

using test::TEnvironment;
using test::TTempFolder;

// HOME names a folder below the temporary one that is never made; only the config folder exists.
class HostFolders : public ::testing::Test {
 protected:
  // XDG_DATA_HOME is unset and XDG_CACHE_HOME is relative, so both fall back to defaults under
  // HOME. TMPDIR keeps a trailing slash that TempFolder drops.
  void SetUp() override {
    FHome = FTemp / "home";
    std::filesystem::create_directories(FTemp / "config");
    FEnvironment.Set("HOME", FHome.c_str());
    FEnvironment.Set("XDG_CONFIG_HOME", (FTemp / "config").c_str());
    FEnvironment.Set("XDG_DATA_HOME", nullptr);
    FEnvironment.Set("XDG_CACHE_HOME", "relative/is/ignored");
    FEnvironment.Set("TMPDIR", (FTemp / "tmp/").c_str());
  }

  TTempFolder FTemp;
  TEnvironment FEnvironment;
  std::string FHome;
};

TEST_F(HostFolders, FollowTheXdgFoldersOfTheUser) {
  // $HOME in a line is replaced by HOME, an absolute path is kept as written, and the comment line
  // is skipped.
  FTemp.Write("config/user-dirs.dirs",
              "# written by xdg-user-dirs-update\n"
              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
              "XDG_DOCUMENTS_DIR=\"/data/docs\"\n");
  THostSystemFolders folders;
  // Desktop and desktop directory share one entry, startup sits below XDG_CONFIG_HOME, and numbers
  // with no Linux counterpart answer an empty string.
  const std::pair<int, std::string> cases[] = {
      {CSIDL_DESKTOP, FHome + "/Schreibtisch"},
      {CSIDL_DESKTOPDIRECTORY, FHome + "/Schreibtisch"},
      {CSIDL_PERSONAL, "/data/docs"},
      {CSIDL_TEMPLATES, FHome + "/Templates"},  // not in the file: the default
      {CSIDL_STARTUP, FTemp / "config/autostart"},
      {CSIDL_STARTMENU, FHome + "/.local/share/applications"},
      {CSIDL_COMMON_STARTMENU, "/usr/share/applications"},
      {CSIDL_COMMON_PROGRAMS, "/usr/share/applications"},
      {CSIDL_COMMON_STARTUP, "/etc/xdg/autostart"},
      {CSIDL_APPDATA, FTemp / "config"},
      {CSIDL_INTERNET_CACHE, FHome + "/.cache"},
      {CSIDL_COMMON_APPDATA, "/var/lib"},
      {CSIDL_PROFILE, FHome},
      {CSIDL_FAVORITES, ""},
      {CSIDL_RECENT, ""},
      {CSIDL_SENDTO, ""},
      {CSIDL_COMMON_DESKTOPDIRECTORY, ""},
      {CSIDL_COOKIES, ""},
      {CSIDL_HISTORY, ""},
  };
  for (const auto& [csidl, folder] : cases)
    EXPECT_EQ(folders.SpecialFolder(csidl), folder) << csidl;
  EXPECT_EQ(folders.WindowsFolder(), "");
  EXPECT_EQ(folders.SystemFolder(), "");
  EXPECT_EQ(folders.TempFolder(), FTemp / "tmp");
  EXPECT_EQ(ProgramFilesFolder(folders), "/opt");
  EXPECT_EQ(CommonFilesFolder(folders), "/usr/share");
  EXPECT_EQ(LocalAppDataFolder(folders), FHome + "/.local/share");
  // The program files value is answered under the local machine root but not under the current
  // user. The lower-case key and name show that the look-up ignores case.
  EXPECT_EQ(folders.RegistryString(rrCurrentUser, MachineVersionKey, "ProgramFilesDir"), "");
  EXPECT_EQ(folders.RegistryString(rrLocalMachine, "software\\microsoft\\windows\\currentversion",
                                   "programfilesdir"),
            "/opt");
  // The user name must match the password database entry for the effective user.
  passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(folders.CurrentUserName(), user->pw_name);
}

// With XDG_DATA_HOME set, the start menu and local app data move under it, and with TMPDIR unset
// the temp folder is /tmp. The same object sees each rewrite of the user-dirs file, so no earlier
// answer is kept.
TEST_F(HostFolders, DefaultsWithoutUserDirsAndSeeTheFileChange) {
  FEnvironment.Set("XDG_DATA_HOME", (FTemp / "data").c_str());
  FEnvironment.Set("TMPDIR", nullptr);
  THostSystemFolders folders;
  EXPECT_EQ(folders.SpecialFolder(CSIDL_DESKTOP), FHome + "/Desktop");
  EXPECT_EQ(folders.SpecialFolder(CSIDL_PERSONAL), FHome + "/Documents");
  EXPECT_EQ(folders.SpecialFolder(CSIDL_STARTMENU), FTemp / "data/applications");
  EXPECT_EQ(LocalAppDataFolder(folders), FTemp / "data");
  EXPECT_EQ(folders.TempFolder(), "/tmp");
  FTemp.Write("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/A\"\n");
  EXPECT_EQ(folders.SpecialFolder(CSIDL_DESKTOP), FHome + "/A");
  FTemp.Write("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/B\"\n");
  EXPECT_EQ(folders.SpecialFolder(CSIDL_DESKTOP), FHome + "/B");
}

TEST_F(HostFolders, AskTheGivenRegistryReader) {
  std::vector<std::string> asked;
  // The reader records each query as root:key:name and answers every name with one fixed path,
  // except Local AppData, for which it throws.
  THostSystemFolders folders(
      [&](TRegistryRoot root, const std::string& key, const std::string& name) {
        asked.push_back(std::to_string(root) + ":" + key + ":" + name);
        if (name == "Local AppData")
          throw ERegistryException("Invalid data type for 'Local AppData'");
        return std::string("C:\\Fake");
      });
  EXPECT_EQ(ProgramFilesFolder(folders), "C:\\Fake");
  EXPECT_THROW(LocalAppDataFolder(folders), ERegistryException);
  EXPECT_EQ(asked,
            (std::vector<std::string>{
                std::to_string(rrLocalMachine) + ":" + MachineVersionKey + ":ProgramFilesDir",
                std::to_string(rrCurrentUser) + ":" + ShellFoldersKey + ":Local AppData"}));
  // The expansion stops at the raising look-up, after the program files folder went in.
  EXPECT_EQ(ExpandPathTemplate("[programfiles32root]\\%%localappdatafolder%%", folders),
            "c:\\fake\\%%localappdatafolder%%");
}

// The expansion lower-cases the result and keeps the backslashes, and the root token expands to
// nothing.
TEST_F(HostFolders, ExpandTheShippedTokensToLinuxFolders) {
  THostSystemFolders folders;
  EXPECT_EQ(ExpandPathTemplate("[ProgramFiles32Root]\\Ask.com", folders), "/opt\\ask.com");
  EXPECT_EQ(ExpandPathTemplate("%%root%%\\Foo", folders), "\\foo");
  // The shipped scan list expands to 21 rows, and row 12 lands on XDG_CONFIG_HOME.
  std::vector<TScanFolder> rows = ScanFolderList(folders);
  ASSERT_EQ(rows.size(), 21u);
  EXPECT_EQ(rows[12].Folder, FTemp / "config");
}

}  // namespace
}  // namespace grendix
