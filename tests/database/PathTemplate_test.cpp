/*
 * Tests ExpandPathTemplate, which replaces tokens with folders from TFixedSystemFolders in a fixed
 * sequence of steps, and also WindowsDrive and ScanFolderList. AnnsMachine gives one complete
 * machine. Other tests set only the values they need to show which look-up each token makes, how
 * one step sees what another inserted, and what a failing registry read does.
 */
#include "database/PathTemplate.h"
#include "core/Errors.h"
#include "database/ScanFolderList.h"
#include "platform/FixedSystemFolders.h"
#include "platform/TemplateValues.h"
#include "support/AnnsMachine.h"

#include <gtest/gtest.h>

namespace grendix {
namespace {

using test::AnnsMachine;

struct TExpandCase {
  std::string Template;
  std::string Folder;
};

TEST(ExpandPathTemplate, ExpandsOnAFixedMachine) {
  // Text without "%%" or "[" is returned unchanged, so a single "%" keeps the capitals. Otherwise
  // the text comes out lower case, except the value from the last step, %%md%%. Unknown tokens
  // stay in place, and an empty folder leaves only its neighbours, as "%%favoritesfolder%%\X"
  // gives "\x". In "%%%%af%%%%" the inner "%%af%%" is found and the outer marks remain.
  const TExpandCase cases[] = {
      {"C:\\Program Files\\Foo", "C:\\Program Files\\Foo"},  // no token: unchanged, capitals too
      {"C:\\50%\\Foo", "C:\\50%\\Foo"},
      {"C:\\Foo[1]", "c:\\foo[1]"},  // a "[" alone starts the steps
      {"%%AppDataFolder%%\\Foo", "c:\\users\\ann\\appdata\\roaming\\foo"},
      {"%%af%%\\Foo", "c:\\users\\ann\\appdata\\roaming\\foo"},
      {"%%md%%\\Foo", "C:\\Users\\Ann\\Documents\\foo"},  // the last step keeps the case
      {"%%mydocuments%%\\Foo", "c:\\users\\ann\\documents\\foo"},
      {"%%pf%%\\Foo", "c:\\users\\ann\\documents\\foo"},  // personal, not program files
      {"%%root%%\\Foo", "c:\\foo"},
      {"%%rt%%\\Foo", "c:\\foo"},
      {"[win32root]\\Temp", "c:\\windows\\temp"},
      {"[Win32Root]\\Temp", "c:\\windows\\temp"},
      {"%%User%%", "ann"},
      {"%%user%%", "ann"},
      {"%%USER%%", "ann"},
      {"%%appdatafolder%%\\A\\%%appdatafolder%%",
       "c:\\users\\ann\\appdata\\roaming\\a\\c:\\users\\ann\\appdata\\roaming"},
      {"%%nosuchtoken%%\\X", "%%nosuchtoken%%\\x"},
      {"[nosuch]\\X", "[nosuch]\\x"},
      {"", ""},
      {"%%stf%%", "c:\\users\\ann\\sendto"},
      {"%%sendtofolder%%", "c:\\users\\ann\\sendto"},
      {"%%startmenufolder%%", "c:\\users\\ann\\start menu"},
      {"%%favoritesfolder%%\\X", "\\x"},  // a folder the platform cannot give just disappears
      {"%%localappdatafolder%%\\QuorrelBar", "c:\\users\\ann\\appdata\\local\\quorrelbar"},
      {"[programfiles32root]\\Ask.com", "c:\\program files (x86)\\ask.com"},
      {"%%cff%%\\X", "c:\\program files (x86)\\common files\\x"},
      {"%%%%af%%%%", "%%c:\\users\\ann\\appdata\\roaming%%"},
  };
  TFixedSystemFolders folders = AnnsMachine();
  for (const TExpandCase& c : cases)
    EXPECT_EQ(ExpandPathTemplate(c.Template, folders), c.Folder) << c.Template;
}

// Every value is set in capitals, so only %%md%%, the last step, shows that its value keeps its
// case. %%root%% takes the drive of the Windows folder, "W:\WIN" giving "w:".
TEST(ExpandPathTemplate, EveryTokenTakesItsOwnValue) {
  TFixedSystemFolders folders;
  folders.SetWindowsFolder("W:\\WIN");
  folders.SetSystemFolder("SYS");
  folders.SetTempFolder("TMP");
  folders.SetUserName("USR");
  folders.SetProgramFilesFolder("PROGS");
  folders.SetLocalAppDataFolder("LOCAL");
  folders.SetCommonFilesFolder("COMMON");
  for (int csidl : {5, 6, 7, 8, 9, 11, 16, 21, 22, 23, 24, 25, 26, 32, 33, 34, 35, 40})
    folders.SetSpecialFolder(csidl, "CSIDL" + std::to_string(csidl));
  const TExpandCase cases[] = {
      {"[win32root]", "w:\\win"},
      {"[system32root]", "sys"},
      {"[programfiles32root]", "progs"},
      {"%%localappdatafolder%%", "local"},
      {"%%wintemp%%", "tmp"},
      {"%%personalfolder%%", "csidl5"},
      {"%%user%%", "usr"},
      {"%%favoritesfolder%%", "csidl6"},
      {"%%startupfolder%%", "csidl7"},
      {"%%recentfolder%%", "csidl8"},
      {"%%sendtofolder%%", "csidl9"},
      {"%%startmenufolder%%", "csidl11"},
      {"%%desktopfolder%%", "csidl16"},
      {"%%commonstartmenufolder%%", "csidl22"},
      {"%%commonprogramsfolder%%", "csidl23"},
      {"%%commonstartupfolder%%", "csidl24"},
      {"%%commondesktopdirectoryfolder%%", "csidl25"},
      {"%%commonappdatafolder%%", "csidl35"},
      {"%%appdatafolder%%", "csidl26"},
      {"%%templatesfolder%%", "csidl21"},
      {"%%internetcachefolder%%", "csidl32"},
      {"%%cookiesfolder%%", "csidl33"},
      {"%%historyfolder%%", "csidl34"},
      {"%%profilefolder%%", "csidl40"},
      {"%%commonfilesfolder%%", "common"},
      {"%%root%%", "w:"},
      {"%%mydocuments%%", "csidl5"},
      {"%%wt%%", "tmp"},
      {"%%pf%%", "csidl5"},
      {"%%ff%%", "csidl6"},
      {"%%sf%%", "csidl7"},
      {"%%rc%%", "csidl8"},
      {"%%stf%%", "csidl9"},
      {"%%df%%", "csidl16"},
      {"%%csf%%", "csidl22"},
      {"%%cpf%%", "csidl23"},
      {"%%cdf%%", "csidl25"},
      {"%%caf%%", "csidl35"},
      {"%%af%%", "csidl26"},
      {"%%tf%%", "csidl21"},
      {"%%icf%%", "csidl32"},
      {"%%ckf%%", "csidl33"},
      {"%%hf%%", "csidl34"},
      {"%%prf%%", "csidl40"},
      {"%%cff%%", "common"},
      {"%%rt%%", "w:"},
      {"%%md%%", "CSIDL5"},
  };
  // The table must list every token in step order, so adding a token without a case here fails.
  ASSERT_EQ(std::size(cases), PathTemplateTokenCount);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(PathTemplateTokens()[i], cases[i].Template) << "step " << i + 1;
    EXPECT_EQ(ExpandPathTemplate(cases[i].Template, folders), cases[i].Folder) << cases[i].Template;
  }
}

// Each step searches what earlier steps inserted, but never what it inserted itself.
TEST(ExpandPathTemplate, LaterStepsSearchInsertedValues) {
  // The Windows folder value "X:\%%USER%%" is inserted before the user step, which then expands
  // it. The appdata value naming its own token stays as text.
  TFixedSystemFolders folders;
  folders.SetWindowsFolder("X:\\%%USER%%");
  folders.SetUserName("Ann");
  folders.SetSpecialFolder(CSIDL_APPDATA, "%%AppDataFolder%%\\Again");
  EXPECT_EQ(ExpandPathTemplate("[win32root]\\A", folders), "x:\\ann\\a");
  EXPECT_EQ(ExpandPathTemplate("%%appdatafolder%%\\B", folders), "%%appdatafolder%%\\again\\b");
  // A value can form a later step's token together with the text beside it.
  folders.SetSpecialFolder(CSIDL_APPDATA, "%%");
  // Appdata becomes "%%", which with the "af%%" beside it forms "%%af%%". The af step then
  // replaces that with "%%" again.
  EXPECT_EQ(ExpandPathTemplate("%%appdatafolder%%af%%", folders), "%%");
}

TEST(ExpandPathTemplate, LooksUpNothingForPlainPathsAndEverythingOtherwise) {
  TFixedSystemFolders plain;
  ExpandPathTemplate("C:\\Program Files\\Foo", plain);
  ExpandPathTemplate("", plain);
  // LookupCount counts look-ups: a plain path or empty text makes none.
  EXPECT_EQ(plain.LookupCount(), 0);
  TFixedSystemFolders tokens;
  ExpandPathTemplate("[", tokens);
  // A lone "[" makes 47 look-ups, as many as there are tokens, though no token is present.
  EXPECT_EQ(tokens.LookupCount(), 47);
}

// ValueName is the registry value whose read is made to fail, and Folder is the expected result.
struct TRaiseCase {
  const char* ValueName;
  TRegistryRoot Root;
  const char* Key;
  std::string Folder;
};

// A raising registry look-up ends the expansion with the lower-cased text as it stands, except
// "CommonFilesDir", whose failures are empty text.
TEST(ExpandPathTemplate, RaisingLookUpEndsTheExpansion) {
  const std::string pathTemplate =
      "[Win32Root]\\[programfiles32root]\\%%localappdatafolder%%\\%%CFF%%\\%%USER%%";
  // The steps run win32root, programfiles32root, localappdatafolder, cff, then user. A
  // ProgramFilesDir failure stops after the first step, and a Local AppData failure stops after
  // the second. A CommonFilesDir failure empties only cff, so user still expands, giving "\\ann".
  const TRaiseCase cases[] = {
      {"ProgramFilesDir", rrLocalMachine, MachineVersionKey,
       "c:\\windows\\[programfiles32root]\\%%localappdatafolder%%\\%%cff%%\\%%user%%"},
      {"Local AppData", rrCurrentUser, ShellFoldersKey,
       "c:\\windows\\c:\\program files (x86)\\%%localappdatafolder%%\\%%cff%%\\%%user%%"},
      {"CommonFilesDir", rrLocalMachine, MachineVersionKey,
       "c:\\windows\\c:\\program files (x86)\\c:\\users\\ann\\appdata\\local\\\\ann"},
  };
  for (const TRaiseCase& c : cases) {
    TFixedSystemFolders folders = AnnsMachine();
    folders.SetRegistryFailure(c.Root, c.Key, c.ValueName);
    EXPECT_EQ(ExpandPathTemplate(pathTemplate, folders), c.Folder) << c.ValueName;
  }
}

// A letter drive gives its first two characters, and a share stops before the third backslash. A
// path with neither gives "".
TEST(WindowsDrive, TakesTheDriveOrTheShare) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\WINDOWS", "C:"},
      {"d:", "d:"},
      {"\\\\server\\share\\windows", "\\\\server\\share"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"\\\\server", "\\\\server"},
      {"WINDOWS", ""},
      {"\\WINDOWS", ""},
      {"", ""},
  };
  for (const auto& [windows, drive] : cases) EXPECT_EQ(WindowsDrive(windows), drive) << windows;
}

// The 21 rows come in a fixed order with mixed-case captions. Folders are shown as the platform
// gives them, not lower-cased. The desktop row reads CSIDL_DESKTOP, and favorites, never set, is
// empty.
TEST(ScanFolderList, ListsTheTwentyOneFoldersAsThePlatformGivesThem) {
  TFixedSystemFolders folders = AnnsMachine();
  folders.SetSpecialFolder(CSIDL_DESKTOP, "C:\\Users\\Ann\\Desktop");
  folders.SetSpecialFolder(CSIDL_DESKTOPDIRECTORY, "wrong: the list shows CSIDL 0");
  std::vector<TScanFolder> rows = ScanFolderList(folders);
  const std::vector<std::string> captions = {"%%WinTemp%%",
                                             "%%CommonFilesFolder%%",
                                             "%%DesktopFolder%%",
                                             "%%PersonalFolder%%",
                                             "%%FavoritesFolder%%",
                                             "%%StartupFolder%%",
                                             "%%StartmenuFolder%%",
                                             "%%CommonStartmenuFolder%%",
                                             "%%CommonProgramsFolder%%",
                                             "%%CommonStartupFolder%%",
                                             "%%CommonDesktopdirectoryFolder%%",
                                             "%%CommonAppdataFolder%%",
                                             "%%AppdataFolder%%",
                                             "%%TemplatesFolder%%",
                                             "%%InternetCacheFolder%%",
                                             "%%CookiesFolder%%",
                                             "%%HistoryFolder%%",
                                             "%%ProfileFolder%%",
                                             "%%MyDocuments%%",
                                             "%%root%%",
                                             "%%LocalAppdataFolder%%"};
  ASSERT_EQ(rows.size(), 21u);
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].Caption, captions[i]) << i;
  EXPECT_EQ(rows[0].Folder, "C:\\Users\\Ann\\AppData\\Local\\Temp");
  EXPECT_EQ(rows[1].Folder, "C:\\Program Files (x86)\\Common Files");
  EXPECT_EQ(rows[2].Folder, "C:\\Users\\Ann\\Desktop");
  EXPECT_EQ(rows[3].Folder, "C:\\Users\\Ann\\Documents");
  EXPECT_EQ(rows[4].Folder, "");
  EXPECT_EQ(rows[6].Folder, "C:\\Users\\Ann\\Start Menu");
  EXPECT_EQ(rows[12].Folder, "C:\\Users\\Ann\\AppData\\Roaming");
  // MyDocuments shows the same folder as PersonalFolder in row 3.
  EXPECT_EQ(rows[18].Folder, "C:\\Users\\Ann\\Documents");
  // The root row is the drive of the Windows folder.
  EXPECT_EQ(rows[19].Folder, "C:");
  EXPECT_EQ(rows[20].Folder, "C:\\Users\\Ann\\AppData\\Local");
}

}  // namespace
}  // namespace grendix
