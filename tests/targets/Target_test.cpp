#include "targets/Target.h"

#include "core/Errors.h"
#include "targets/TargetSearch.h"
#include "targets/TargetTree.h"
#include "targets/WindowsPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using test::THiveBuilder;
using test::TTargetTree;
using test::UserShellFolders;

struct THit {
  std::string Relative;  // below the tree
  std::vector<std::string> Profiles;
};

struct TFind {
  std::string Template;
  std::vector<THit> Hits;  // empty: nothing found
};

struct TTargetCase {
  const char* Name;
  TMachineKind Kind;
  std::function<void(const TTargetTree&)> Build;
  bool Is64Bit;
  std::vector<std::string> Profiles;
  std::vector<TFind> Finds;
  // Each must be in exactly one warning line, and there must be no other warning.
  std::vector<std::string> Warnings;
};

const std::string Zoe = "Zo\u00eb \u00c5ngstr\u00f6m";

// A Windows path for the Linux path PATH as a prefix's z: drive shows it.
std::string OnDriveZ(const std::string& path) {
  std::string windows = "Z:" + path;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

void BuildWinePrefix(const TTargetTree& tree) {
  tree.Folders({"drive_c/windows/syswow64", "drive_c/Program Files (x86)/Conduit",
                "drive_c/ProgramData/AskPartnerNetwork",
                "drive_c/users/wendy/AppData/Roaming/BabylonToolbar", "dosdevices",
                "outside/Docs/Planted", "outside/Desktop/Planted"});
  fs::create_directory_symlink("../drive_c", tree / "dosdevices/c:");
  fs::create_directory_symlink("/", tree / "dosdevices/z:");
  // As Wine links a profile's Documents to the host's own.
  fs::create_directory_symlink(tree / "outside/Docs", tree / "drive_c/users/wendy/Documents");
  tree.Write("system.reg", R"REG(WINE REGISTRY Version 2
;; All keys relative to REGISTRY\\Machine

#arch=win64

[Software\\Microsoft\\Windows\\CurrentVersion] 1797176843
#time=1dd8b193eed745e
"CommonFilesDir"="C:\\Program Files\\Common Files"
"CommonFilesDir (x86)"="C:\\Program Files (x86)\\Common Files"
"ProgramFilesDir"="C:\\Program Files"
"ProgramFilesDir (x86)"="C:\\Program Files (x86)"

[Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders] 1797176828
"Common AppData"=str(2):"%ProgramData%"

[Software\\Microsoft\\Windows NT\\CurrentVersion] 1797176834
"SystemRoot"="C:\\windows"

[Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList] 1797176843
"ProfilesDirectory"=str(2):"C:\\users"
"ProgramData"=str(2):"C:\\ProgramData"
"Public"=str(2):"C:\\users\\Public"

[Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-0-0-0-1000] 1797176843
"Flags"=dword:00000000
"ProfileImagePath"="C:\\users\\wendy"
)REG");
  std::string desktop = OnDriveZ(tree / "outside/Desktop");
  std::string escaped;
  for (char c : desktop) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  tree.Write("user.reg", R"(WINE REGISTRY Version 2
;; All keys relative to \\User\\S-1-5-21-0-0-0-1000

#arch=win64

[Environment] 1797176828
"TEMP"="C:\\users\\wendy\\Temp"

[Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders] 1797176827
"AppData"=str(2):"%USERPROFILE%\\AppData\\Roaming"
"Desktop"=str(2):")" + escaped +
                             R"("
"Local AppData"=str(2):"%USERPROFILE%\\AppData\\Local"
"Personal"=str(2):"%USERPROFILE%\\Documents"
)");
}

const TTargetCase Cases[] = {
    {"64-bit installation, three profiles",
     mkWindows,
     [](const TTargetTree& tree) {
       tree.Software(true, {{"S-1-5-21-1-1001", "%SystemDrive%\\Users\\ann"},
                            {"S-1-5-21-1-1002", "C:\\Users\\BOB"},  // "bob" on disk
                            {"S-1-5-21-1-1003", "C:\\Users\\" + Zoe}});
       tree.NtUser("Users/ann");
       tree.NtUser("Users/bob");
       tree.NtUser("Users/" + Zoe);
       tree.Folders({"Windows/System32/Native", "Windows/SysWOW64/Wow32", "Program Files/X64Tool",
                     "Program Files (x86)/Conduit", "ProgramData/AskPartnerNetwork",
                     "Users/ann/AppData/Roaming/BabylonToolbar",
                     "Users/bob/AppData/Roaming/BabylonToolbar",
                     "Users/" + Zoe + "/AppData/Local/Ask Toolbar"});
     },
     true,
     {"ann", "BOB", Zoe},
     {
         {"[programfiles32root]\\Conduit", {{"Program Files (x86)/Conduit", {"ann", "BOB", Zoe}}}},
         {"[programfiles32root]\\x64tool", {{"Program Files/X64Tool", {"ann", "BOB", Zoe}}}},
         {"%%commonappdatafolder%%\\AskPartnerNetwork",
          {{"ProgramData/AskPartnerNetwork", {"ann", "BOB", Zoe}}}},
         {"%%appdatafolder%%\\BabylonToolbar",
          {{"Users/ann/AppData/Roaming/BabylonToolbar", {"ann"}},
           {"Users/bob/AppData/Roaming/BabylonToolbar", {"BOB"}}}},
         {"%%localappdatafolder%%\\ask toolbar",
          {{"Users/" + Zoe + "/AppData/Local/Ask Toolbar", {Zoe}}}},
         {"[system32root]\\wow32", {{"Windows/SysWOW64/Wow32", {"ann", "BOB", Zoe}}}},
         {"[system32root]\\native", {{"Windows/System32/Native", {"ann", "BOB", Zoe}}}},
         {"C:\\Users\\ann\\Nothing", {}},
     },
     {}},
    {"32-bit installation",
     mkWindows,
     [](const TTargetTree& tree) {
       tree.Software(false, {{"S-1-5-21-2-1001", "C:\\Users\\ann"}});
       tree.NtUser("Users/ann");
       tree.Folders({"Program Files/Conduit", "Windows/System32/Native"});
     },
     false,
     {"ann"},
     {
         {"[programfiles32root]\\conduit", {{"Program Files/Conduit", {"ann"}}}},
         {"[system32root]\\native", {{"Windows/System32/Native", {"ann"}}}},
     },
     {}},
    {"redirected Documents, profile and Documents on another drive",
     mkWindows,
     [](const TTargetTree& tree) {
       tree.Software(true, {{"S-1-5-21-3-1001", "C:\\Users\\bob"},
                            {"S-1-5-21-3-1002", "D:\\Users\\dave"},
                            {"S-1-5-21-3-1003", "C:\\Users\\eve"}});
       tree.NtUser("Users/bob", [](THiveBuilder& hive) {
         hive.SetString(UserShellFolders, "Personal", "C:\\Data\\Bob Docs");
       });
       tree.NtUser("Users/eve", [](THiveBuilder& hive) {
         hive.SetString(UserShellFolders, "Personal", "D:\\Users\\eve\\Documents");
       });
       // What D: paths would find if they were taken onto the system drive.
       tree.NtUser("Users/dave");
       tree.Folders({"Data/Bob Docs/Planted", "Users/bob/Documents/Planted",
                     "Users/eve/Documents/Planted", "Users/dave/AppData/Roaming/Planted"});
     },
     true,
     {"bob", "eve"},
     {
         {"%%personalfolder%%\\planted", {{"Data/Bob Docs/Planted", {"bob"}}}},
         {"%%pf%%\\planted", {{"Data/Bob Docs/Planted", {"bob"}}}},
         {"%%appdatafolder%%\\planted", {}},
         {"D:\\Users\\dave\\AppData\\Roaming\\Planted", {}},
     },
     {"D:\\Users\\dave", "D:\\Users\\eve\\Documents"}},
    {"damaged SOFTWARE hive",
     mkWindows,
     [](const TTargetTree& tree) {
       std::string damaged = test::EmptyHiveBytes();
       damaged[0x1FC] ^= 0x55;
       tree.Write("Windows/System32/config/SOFTWARE", damaged);
       tree.NtUser("Users/ann");
       tree.Write("Users/Default/NTUSER.DAT", test::EmptyHiveBytes());
       tree.Folders({"Windows/SysWOW64", "Users/Public",
                     "Users/nohive/AppData/Roaming/BabylonToolbar", "Program Files (x86)/Conduit",
                     "ProgramData/AskPartnerNetwork", "Users/ann/AppData/Roaming/BabylonToolbar"});
     },
     true,
     {"ann"},
     {
         {"[programfiles32root]\\conduit", {{"Program Files (x86)/Conduit", {"ann"}}}},
         {"%%commonappdatafolder%%\\askpartnernetwork",
          {{"ProgramData/AskPartnerNetwork", {"ann"}}}},
         {"%%appdatafolder%%\\babylontoolbar",
          {{"Users/ann/AppData/Roaming/BabylonToolbar", {"ann"}}}},
     },
     {"SOFTWARE"}},
    {"missing NTUSER.DAT",
     mkWindows,
     [](const TTargetTree& tree) {
       tree.Software(false, {{"S-1-5-21-4-1001", "C:\\Users\\ann"}});
       tree.Folders(
           {"Users/ann/AppData/Roaming/BabylonToolbar", "Users/ann/AppData/Local/Temp/Junk"});
     },
     false,
     {"ann"},
     {
         {"%%appdatafolder%%\\babylontoolbar",
          {{"Users/ann/AppData/Roaming/BabylonToolbar", {"ann"}}}},
         {"%%wintemp%%\\junk", {{"Users/ann/AppData/Local/Temp/Junk", {"ann"}}}},
     },
     {"NTUSER.DAT"}},
    {"Documents and Settings without SOFTWARE",
     mkWindows,
     [](const TTargetTree& tree) {
       tree.Folders({"WINDOWS/system32/drivers", "Program Files/Conduit",
                     "Documents and Settings/All Users/Application Data/AskPartnerNetwork",
                     "Documents and Settings/olga/Application Data/BabylonToolbar",
                     "Documents and Settings/pete/Application Data/BabylonToolbar",
                     "Documents and Settings/olga/Local Settings/Temp/Junk"});
       tree.NtUser("Documents and Settings/olga", [](THiveBuilder& hive) {
         hive.SetString(UserShellFolders, "AppData", "%USERPROFILE%\\Application Data", true);
         hive.SetString("Environment", "TEMP", "%USERPROFILE%\\Local Settings\\Temp", true);
       });
       tree.Write("Documents and Settings/pete/NTUSER.DAT", "not a hive");
       tree.Write("Documents and Settings/LocalService/NTUSER.DAT", test::EmptyHiveBytes());
     },
     false,
     {"olga", "pete"},
     {
         {"%%appdatafolder%%\\babylontoolbar",
          {{"Documents and Settings/olga/Application Data/BabylonToolbar", {"olga"}},
           {"Documents and Settings/pete/Application Data/BabylonToolbar", {"pete"}}}},
         {"%%commonappdatafolder%%\\askpartnernetwork",
          {{"Documents and Settings/All Users/Application Data/AskPartnerNetwork",
            {"olga", "pete"}}}},
         {"[system32root]\\drivers", {{"WINDOWS/system32/drivers", {"olga", "pete"}}}},
         {"%%wt%%\\junk", {{"Documents and Settings/olga/Local Settings/Temp/Junk", {"olga"}}}},
         {"[programfiles32root]\\conduit", {{"Program Files/Conduit", {"olga", "pete"}}}},
     },
     {"SOFTWARE", "pete/NTUSER.DAT"}},
    {"Wine prefix whose z: is /",
     mkWine,
     BuildWinePrefix,
     true,
     {"wendy"},
     {
         {"%%appdatafolder%%\\babylontoolbar",
          {{"drive_c/users/wendy/AppData/Roaming/BabylonToolbar", {"wendy"}}}},
         {"[programfiles32root]\\conduit", {{"drive_c/Program Files (x86)/Conduit", {"wendy"}}}},
         {"%%commonappdatafolder%%\\askpartnernetwork",
          {{"drive_c/ProgramData/AskPartnerNetwork", {"wendy"}}}},
         {"%%desktopfolder%%\\planted", {}},
         {"%%personalfolder%%\\planted", {}},
         {"[win32root]\\..\\..\\..\\outside\\docs", {}},
         {"%%root%%\\..\\outside\\docs", {}},
     },
     {"Desktop of wendy", "Personal of wendy"}},
};

void PrintTo(const TTargetCase& c, std::ostream* os) {
  *os << c.Name;
}

class TargetCases : public ::testing::TestWithParam<TTargetCase> {};

TEST_P(TargetCases, FindsEachPlantedFolderOnceWithItsProfiles) {
  const TTargetCase& c = GetParam();
  TTargetTree tree;
  c.Build(tree);
  std::unique_ptr<TTarget> target =
      c.Kind == mkWindows ? TTarget::OpenWindows(tree.Path()) : TTarget::OpenWine(tree.Path());
  EXPECT_EQ(target->Is64Bit(), c.Is64Bit);
  std::vector<std::string> profiles;
  for (const TMachineProfile& profile : target->Profiles()) profiles.push_back(profile.Name);
  EXPECT_EQ(profiles, c.Profiles);

  TTargetSearch search(*target);
  for (const TFind& find : c.Finds) {
    std::vector<TFolderHit> hits = search.Find(find.Template);
    std::vector<std::pair<std::string, std::vector<std::string>>> got, want;
    for (const TFolderHit& hit : hits) got.emplace_back(hit.Path, hit.Profiles);
    for (const THit& hit : find.Hits) want.emplace_back(tree / hit.Relative, hit.Profiles);
    EXPECT_EQ(got, want) << find.Template;
  }

  for (const std::string& expected : c.Warnings)
    EXPECT_EQ(std::count_if(target->Warnings().begin(), target->Warnings().end(),
                            [&](const std::string& line) {
                              return line.find(expected) != std::string::npos;
                            }),
              1)
        << expected;
  EXPECT_EQ(target->Warnings().size(), c.Warnings.size())
      << ::testing::PrintToString(target->Warnings());
}

INSTANTIATE_TEST_SUITE_P(Targets, TargetCases, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TTargetCase>& info) {
                           std::string name;
                           for (char c : std::string(info.param.Name))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

TEST(Target, ViewsGiveTheirOwnProgramAndSystemFoldersAndProfilesTheirOwnValues) {
  TTargetTree tree;
  tree.Software(true, {{"S-1-5-21-1-1001", "C:\\Users\\ann"}});
  tree.NtUser("Users/ann", [](THiveBuilder& hive) {
    hive.SetString(UserShellFolders, "Favorites", "%APPDATA%\\..\\Favs", true);
    hive.SetString(UserShellFolders, "Cache", "%LOCALAPPDATA%\\Cache", true);
    hive.SetString(UserShellFolders, "Desktop", "%HOMEDRIVE%%HOMEPATH%\\Desk", true);
    hive.SetString(UserShellFolders, "Templates", "%NOSUCH%\\T", true);
  });
  std::unique_ptr<TTarget> target = TTarget::OpenWindows(tree.Path());
  ASSERT_EQ(target->Views(), (std::vector<TRegistryBits>{rb32, rb64}));
  struct TCase {
    TRegistryBits View;
    std::string ProgramFiles, CommonFiles, System;
  } cases[] = {
      {rb32, "C:\\Program Files (x86)", "C:\\Program Files (x86)\\Common Files",
       "C:\\Windows\\SysWOW64"},
      {rb64, "C:\\Program Files", "C:\\Program Files\\Common Files", "C:\\Windows\\System32"},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<SystemFolders> folders = target->Folders(0, c.View);
    EXPECT_EQ(
        folders->RegistryString(rrLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                "ProgramFilesDir"),
        c.ProgramFiles);
    EXPECT_EQ(folders->RegistryString(
                  rrLocalMachine, "software\\microsoft\\windows\\currentversion", "CommonFilesDir"),
              c.CommonFiles);
    EXPECT_EQ(folders->SystemFolder(), c.System);
    EXPECT_EQ(folders->WindowsFolder(), "C:\\Windows");
    EXPECT_EQ(folders->CurrentUserName(), "ann");
    EXPECT_EQ(folders->TempFolder(), "C:\\Users\\ann\\AppData\\Local\\Temp");
    EXPECT_EQ(
        folders->RegistryString(
            rrCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
            "Local AppData"),
        "C:\\Users\\ann\\AppData\\Local");
    const std::pair<int, std::string> specials[] = {
        {CSIDL_APPDATA, "C:\\Users\\ann\\AppData\\Roaming"},
        {CSIDL_PERSONAL, "C:\\Users\\ann\\Documents"},
        {CSIDL_FAVORITES, "C:\\Users\\ann\\AppData\\Roaming\\..\\Favs"},
        {CSIDL_INTERNET_CACHE, "C:\\Users\\ann\\AppData\\Local\\Cache"},
        {CSIDL_DESKTOPDIRECTORY, "C:\\Users\\ann\\Desk"},
        {CSIDL_DESKTOP, "C:\\Users\\ann\\Desk"},
        {CSIDL_TEMPLATES, "%NOSUCH%\\T"},
        {CSIDL_PROFILE, "C:\\Users\\ann"},
        {CSIDL_STARTUP,
         "C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
        {CSIDL_COMMON_APPDATA, "C:\\ProgramData"},
        {CSIDL_COMMON_DESKTOPDIRECTORY, "C:\\Users\\Public\\Desktop"},
        {CSIDL_COMMON_PROGRAMS, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
    };
    for (const auto& [csidl, value] : specials)
      EXPECT_EQ(folders->SpecialFolder(csidl), value) << csidl;
  }
}

TEST(Target, RefusesWhatIsNoTarget) {
  TTargetTree tree;
  tree.Write("file", "x");
  EXPECT_THROW(TTarget::OpenWindows(tree / "missing"), EGrendixError);
  EXPECT_THROW(TTarget::OpenWindows(tree / "file"), EGrendixError);
  EXPECT_THROW(TTarget::OpenWine(tree.Path()), EGrendixError);  // no drive_c
}

TEST(Target, WinePrefixWithoutRegistryFallsBackToItsUsersFolders) {
  TTargetTree tree;
  tree.Folders({"drive_c/ProgramData", "drive_c/users/Public",
                "drive_c/users/wendy/AppData/Roaming/Toolbar"});
  tree.Write("user.reg", "garbage\n");
  std::unique_ptr<TTarget> target = TTarget::OpenWine(tree.Path());
  ASSERT_EQ(target->Profiles().size(), 1u);
  EXPECT_EQ(target->Profiles()[0].Name, "wendy");
  EXPECT_EQ(target->Views(), std::vector<TRegistryBits>{rb32});
  EXPECT_EQ(target->Warnings().size(), 2u) << ::testing::PrintToString(target->Warnings());
  TTargetSearch search(*target);
  ASSERT_EQ(search.Find("%%af%%\\toolbar").size(), 1u);
  EXPECT_EQ(target->Description(), "Wine prefix " + tree.Path());
}

}  // namespace
}  // namespace grendix
