/*
 * Tests TTarget, which opens a Windows installation or a Wine prefix built in a scratch tree. It
 * finds profiles, 32- or 64-bit, registry views and warnings, and with TTargetSearch the folders a
 * path template names. The table Cases holds a Build function and expectations for each tree, and
 * one parameterised test opens each tree and checks profile names, each hit with its profiles and
 * the warning lines. The remaining tests cover per-view folder values, refused targets, the
 * fallback to the standard layout, registry files that lead out of the target and the limit of
 * open files.
 */
#include "targets/Target.h"

#include "core/Errors.h"
#include "targets/TargetSearch.h"
#include "targets/TargetTree.h"
#include "targets/WindowsPath.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using test::THiveBuilder;
using test::TTargetTree;
using test::UserShellFolders;

// One expected hit: the folder below the tree and the profile names it must carry, in order.
struct THit {
  std::string Relative;  // below the tree
  std::vector<std::string> Profiles;
};

// A path template and every hit it must give, in the order the search gives them.
struct TFind {
  std::string Template;
  std::vector<THit> Hits;  // empty: nothing found
};

// Build makes the tree. Is64Bit, Profiles (in order), Finds and Warnings are what the opened
// target must show.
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

// A profile name with non-ASCII letters in UTF-8, so profile names and folder matching are tested
// beyond ASCII.
const std::string Zoe = "Zo\u00eb \u00c5ngstr\u00f6m";

// A Windows path for the Linux path PATH as a prefix's z: drive shows it.
std::string OnDriveZ(const std::string& path) {
  // For example "/tmp/t/outside" becomes "Z:\tmp\t\outside".
  std::string windows = "Z:" + path;
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

// A 64-bit prefix with one profile, wendy. dosdevices links c: to drive_c and z: to the host's
// root. Documents is a link to a folder outside the prefix, and Desktop names that outside folder
// through z:. Both must be warned about and never searched.
void BuildWinePrefix(const TTargetTree& tree) {
  tree.Folders({"drive_c/windows/syswow64", "drive_c/Program Files (x86)/Conduit",
                "drive_c/ProgramData/AskPartnerNetwork",
                "drive_c/users/wendy/AppData/Roaming/BabylonToolbar", "dosdevices",
                "outside/Docs/Planted", "outside/Desktop/Planted"});
  // A relative link, resolved from dosdevices, so it leads to the prefix's own drive_c.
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
  // Backslashes are doubled because quoted strings in the .reg format escape them.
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

// Each case below is run by FindsEachPlantedFolderOnceWithItsProfiles.
const TTargetCase Cases[] = {
    {"64-bit installation, three profiles",
     mkWindows,
     [](const TTargetTree& tree) {
       // ann's path uses %SystemDrive%. BOB is the registry's spelling of the folder bob, and the
       // profile keeps the registry's name. Folders shared by the machine carry all three
       // profiles, and a profile's own folder carries only its owner. [programfiles32root] and
       // [system32root] each reach both the 32-bit and the 64-bit folder.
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
       // Without the WOW64 values only one Program Files exists, and [programfiles32root] lands in
       // it.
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
       // dave's profile is on D:, so it is left out with a warning. eve's Documents on D: is
       // warned about, and bob's Documents is redirected to another folder of the system drive.
       tree.Software(true, {{"S-1-5-21-3-1001", "C:\\Users\\bob"},
                            {"S-1-5-21-3-1002", "D:\\Users\\dave"},
                            {"S-1-5-21-3-1003", "C:\\Users\\eve"}});
       tree.NtUser("Users/bob", [](THiveBuilder& hive) {
         // The redirect must win over the default: Users/bob/Documents/Planted, planted below, is
         // never a hit.
         hive.SetString(UserShellFolders, "Personal", "C:\\Data\\Bob Docs");
       });
       tree.NtUser("Users/eve", [](THiveBuilder& hive) {
         hive.SetString(UserShellFolders, "Personal", "D:\\Users\\eve\\Documents");
       });
       // What D: paths would find if they were taken onto the system drive.
       tree.NtUser("Users/dave");
       // Folders at the places the defaults or a D: path taken onto C: would give. None of them
       // may be a hit, which shows redirects and other drives are honoured.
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
       // Flipping bits in one byte of an empty hive makes SOFTWARE unreadable, as the warning
       // expected below shows. The profiles then come from the Users folders. Default and Public
       // are never profiles, and nohive is one even without its hive.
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
     // Without a profile list every folder is a profile, with its hive or without.
     {"ann", "nohive"},
     {
         {"[programfiles32root]\\conduit", {{"Program Files (x86)/Conduit", {"ann", "nohive"}}}},
         {"%%commonappdatafolder%%\\askpartnernetwork",
          {{"ProgramData/AskPartnerNetwork", {"ann", "nohive"}}}},
         {"%%appdatafolder%%\\babylontoolbar",
          {{"Users/ann/AppData/Roaming/BabylonToolbar", {"ann"}},
           {"Users/nohive/AppData/Roaming/BabylonToolbar", {"nohive"}}}},
     },
     {"SOFTWARE", "hive of nohive is missing"}},
    {"missing NTUSER.DAT",
     mkWindows,
     [](const TTargetTree& tree) {
       tree.Software(false, {{"S-1-5-21-4-1001", "C:\\Users\\ann"}});
       // ann has no NTUSER.DAT, so her folders, TEMP included, come from the standard layout, and
       // one warning names the missing file.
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
       // An older layout with no SOFTWARE hive. olga's hive gives Application Data and Local
       // Settings\Temp. pete's file is no hive, so his folders come from the layout with a
       // warning. LocalService, holding a valid hive, is not listed as a profile.
       tree.Folders({"WINDOWS/system32/drivers", "Program Files/Conduit",
                     "Documents and Settings/All Users/Application Data/AskPartnerNetwork",
                     "Documents and Settings/olga/Application Data/BabylonToolbar",
                     "Documents and Settings/pete/Application Data/BabylonToolbar",
                     "Documents and Settings/olga/Local Settings/Temp/Junk"});
       tree.NtUser("Documents and Settings/olga", [](THiveBuilder& hive) {
         // Points AppData at the older folder name so that olga's hit comes from her hive and not
         // from the newer default.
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

// Lets gtest print a case by its name rather than by its bytes.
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
    // Expected paths are made absolute in the tree; hits and their profile lists are compared in
    // order.
    for (const THit& hit : find.Hits) want.emplace_back(tree / hit.Relative, hit.Profiles);
    EXPECT_EQ(got, want) << find.Template;
  }

  for (const std::string& expected : c.Warnings)
    EXPECT_EQ(std::count_if(target->Warnings().begin(), target->Warnings().end(),
                            [&](const std::string& line) {
                              // A substring match, so an expected entry needs only the telling
                              // part of a warning line.
                              return line.find(expected) != std::string::npos;
                            }),
              1)
        << expected;
  // Together with the counts above, this forbids any warning beyond the expected ones.
  EXPECT_EQ(target->Warnings().size(), c.Warnings.size())
      << ::testing::PrintToString(target->Warnings());
}

// gtest names may hold only letters, digits and underscores, so the case name keeps only letters
// and digits: "32-bit installation" becomes "32bitinstallation".
INSTANTIATE_TEST_SUITE_P(Targets, TargetCases, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TTargetCase>& info) {
                           std::string name;
                           for (char c : std::string(info.param.Name))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

// One profile, seen through the 32- and 64-bit views. Program and system folders differ per view,
// while the profile's values are the same in both. The special folders show how expansion works:
// known variables are expanded, the unknown %NOSUCH% stays as written and ".." is kept as text.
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
  // The 32-bit view comes first.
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
    // The key path in lowercase must still find the value.
    EXPECT_EQ(folders->RegistryString(
                  rrLocalMachine, "software\\microsoft\\windows\\currentversion", "CommonFilesDir"),
              c.CommonFiles);
    EXPECT_EQ(folders->SystemFolder(), c.System);
    EXPECT_EQ(folders->WindowsFolder(), "C:\\Windows");
    EXPECT_EQ(folders->CurrentUserName(), "ann");
    EXPECT_EQ(folders->TempFolder(), "C:\\Users\\ann\\AppData\\Local\\Temp");
    // Shell Folders is not in the hive; its value comes back expanded from the user's User Shell
    // Folders.
    EXPECT_EQ(
        folders->RegistryString(
            rrCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
            "Local AppData"),
        "C:\\Users\\ann\\AppData\\Local");
    // CSIDL_DESKTOP gives the same folder as the desktop directory, Startup is built below
    // AppData, and the common folders below ProgramData and Users\Public.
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

// A path that does not exist, a plain file, and a folder without drive_c opened as a Wine prefix
// are all refused.
TEST(Target, RefusesWhatIsNoTarget) {
  TTargetTree tree;
  tree.Write("file", "x");
  EXPECT_THROW(TTarget::OpenWindows(tree / "missing"), EGrendixError);
  EXPECT_THROW(TTarget::OpenWindows(tree / "file"), EGrendixError);
  EXPECT_THROW(TTarget::OpenWine(tree.Path()), EGrendixError);  // no drive_c
}

// Neither registry file can be read here: system.reg is missing and user.reg is garbage, giving
// two warnings. The one profile comes from drive_c/users, leaving out Public. Only the 32-bit view
// is offered, and the profile's AppData still resolves through the standard layout.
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
  // The description names the kind and the prefix's path.
  EXPECT_EQ(target->Description(), "Wine prefix " + tree.Path());
}

// A folder the target reaches everything through, made a link out of it, hands a scan and a
// clean the host: such a target is refused as a whole.
TEST(Target, RefusesATargetWhoseRootFoldersLeadOutOfIt) {
  struct TCase {
    const char* Link;  // made a link to a folder outside the target
    TMachineKind Kind;
    const char* Message;
  } cases[] = {
      {"drive_c", mkWine, "drive_c of PATH leads outside the prefix"},
      {"Windows", mkWindows, "Windows of PATH leads outside the installation"},
      {"Users", mkWindows, "Users of PATH leads outside the installation"},
      {"Documents and Settings", mkWindows,
       "Documents and Settings of PATH leads outside the installation"},
  };
  for (const TCase& c : cases) {
    TTargetTree tree;
    tree.Folders({"outside/Users/ann/AppData/Roaming", "target/Program Files"});
    // The same tree serves both kinds: the Wine cases need the registry file, and the Windows
    // cases leave it unread.
    tree.Write("target/system.reg", "WINE REGISTRY Version 2\n");
    // The named root folder becomes a link to the outside tree, which holds a plausible Users
    // folder.
    fs::create_directory_symlink(tree / "outside", tree / ("target/" + std::string(c.Link)));
    const std::string path = tree / "target";
    std::string message = c.Message;
    // The message is compared whole, with PATH replaced by the target's path.
    message.replace(message.find("PATH"), 4, path);
    try {
      // Either branch must throw; the opened target itself is not kept.
      c.Kind == mkWine ? TTarget::OpenWine(path) : TTarget::OpenWindows(path);
      ADD_FAILURE() << c.Link << " accepted";
    } catch (const EGrendixError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

// A registry file that is a link out of the target, or no regular file, is not read: the
// standard layout stands in, and the warnings say why, once.
TEST(Target, ReadsNoRegistryFileThatIsALinkOutOfTheTargetOrNoRegularFile) {
  TTargetTree tree;
  // What the files outside would make of the target if they were read: a 64-bit prefix whose
  // profile is /.
  tree.Write("outside/system.reg",
             "WINE REGISTRY Version 2\n#arch=win64\n"
             "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion"
             "\\\\ProfileList\\\\S-1] 1\n\"ProfileImagePath\"=\"Z:\\\\\"\n");
  // The outside system.reg claims win64 and a profile at Z:\. Since the expectations below are
  // 32-bit with the profile wendy, it was not read.
  tree.Folders(
      {"prefix/drive_c/users/wendy/AppData/Roaming/Toolbar", "prefix/drive_c/ProgramData"});
  fs::create_symlink(tree / "outside/system.reg", tree / "prefix/system.reg");
  // user.reg is made a FIFO: opening one for reading blocks until a writer appears, so it must be
  // skipped as no regular file.
  ASSERT_EQ(::mkfifo((tree / "prefix/user.reg").c_str(), 0600), 0);
  std::unique_ptr<TTarget> wine = TTarget::OpenWine(tree / "prefix");
  EXPECT_FALSE(wine->Is64Bit());
  ASSERT_EQ(wine->Profiles().size(), 1u);
  EXPECT_EQ(wine->Profiles()[0].Name, "wendy");
  // Exactly two warnings, in this order, each naming the file and the reason.
  EXPECT_EQ(
      wine->Warnings(),
      (std::vector<std::string>{
          "The registry file " + tree / "prefix/system.reg" + " is a link out of " +
              tree / "prefix" + ", not read: its folders are taken from the standard Users layout",
          "The registry file " + tree / "prefix/user.reg" +
              " is not a regular file, not read: its folders are taken from the standard "
              "Users layout"}));

  // The same for hives: SOFTWARE a link out, NTUSER.DAT a link to /proc/self/pagemap.
  TTargetTree win;
  win.Software(true, {{"S-1-5-21-1-1001", "C:\\Users\\ann"}});
  // Moves SOFTWARE out of the installation and puts a link back in its place.
  fs::rename(win / "Windows/System32/config/SOFTWARE", tree / "outside/SOFTWARE");
  fs::create_symlink(tree / "outside/SOFTWARE", win / "Windows/System32/config/SOFTWARE");
  win.Folders({"Users/ann/AppData/Roaming/Toolbar"});
  // The profile's hive becomes a link to a file outside the installation.
  fs::create_symlink("/proc/self/pagemap", win / "Users/ann/NTUSER.DAT");
  std::unique_ptr<TTarget> windows = TTarget::OpenWindows(win.Path());
  ASSERT_EQ(windows->Profiles().size(), 1u);
  // The SID would come only from SOFTWARE's profile list; it is empty because the profile was
  // found as a folder under Users.
  EXPECT_EQ(windows->Profiles()[0].Sid, "");  // found by its folder: SOFTWARE was not read
  EXPECT_EQ(windows->Warnings(),
            (std::vector<std::string>{
                "The SOFTWARE registry hive of " + win.Path() + " is a link out of " + win.Path() +
                    ", not read: its folders are taken from the standard Users layout",
                "The NTUSER.DAT registry hive of ann is a link out of " + win.Path() +
                    ", not read: the profile's folders are taken from the standard Users layout"}));
  // The profile's AppData still resolves through the standard layout.
  EXPECT_EQ(TTargetSearch(*windows).Find("%%appdatafolder%%\\toolbar").size(), 1u);
}

// Without a profile that can be used the machine's own folders are still scanned, and a target
// with none of those either says that nothing of it can be scanned.
TEST(Target, ScansTheMachinesOwnFoldersWhenNoProfileCanBeUsed) {
  struct TCase {
    const char* Name;
    std::function<void(const TTargetTree&)> Build;
    TMachineKind Kind;
    bool NothingScannable;
    std::vector<std::string> Found;  // of the templates below, relative to the tree
  } cases[] = {
      {"profiles only on D:",
       [](const TTargetTree& tree) {
         // The only listed profile is on D:, so no profile is used. ann's AppData below Users is
         // not a hit, while the machine's folders are.
         tree.Software(true, {{"S-1-5-21-1-1001", "D:\\Users\\ann"}});
         tree.Folders({"Program Files (x86)/Conduit", "ProgramData/AskPartnerNetwork",
                       "Users/ann/AppData/Roaming/BabylonToolbar"});
       },
       mkWindows,
       false,
       {"Program Files (x86)/Conduit", "ProgramData/AskPartnerNetwork"}},
      {"the only profile folder missing",
       [](const TTargetTree& tree) {
         // The prefix's only listed profile points at a folder that does not exist.
         tree.Folders({"drive_c/Program Files/Conduit", "drive_c/ProgramData/AskPartnerNetwork"});
         tree.Write("system.reg",
                    "WINE REGISTRY Version 2\n[Software\\\\Microsoft\\\\Windows NT\\\\"
                    "CurrentVersion\\\\ProfileList\\\\S-1-5-21-1] 1\n"
                    "\"ProfileImagePath\"=\"C:\\\\users\\\\gone\"\n");
       },
       mkWine,
       false,
       {"drive_c/Program Files/Conduit", "drive_c/ProgramData/AskPartnerNetwork"}},
      {"nothing at all",
       [](const TTargetTree& tree) { tree.Folders({"drive_c"}); },
       mkWine,
       true,
       {}},
  };
  for (const TCase& c : cases) {
    TTargetTree tree;
    c.Build(tree);
    std::unique_ptr<TTarget> target =
        c.Kind == mkWine ? TTarget::OpenWine(tree.Path()) : TTarget::OpenWindows(tree.Path());
    EXPECT_TRUE(target->Profiles().empty()) << c.Name;
    // All three targets are machine-only; only the last has nothing to scan.
    EXPECT_TRUE(target->MachineOnly()) << c.Name;
    EXPECT_EQ(target->NothingScannable(), c.NothingScannable) << c.Name;
    // The warning's opening differs between the two outcomes and is matched at the start of a line
    // (find == 0), exactly once.
    const std::string expected = c.NothingScannable
                                     ? "Nothing of " + tree.Path() + " can be scanned"
                                     : "No profile of " + tree.Path();
    EXPECT_EQ(std::count_if(target->Warnings().begin(), target->Warnings().end(),
                            [&](const std::string& line) { return line.find(expected) == 0; }),
              1)
        << c.Name << ::testing::PrintToString(target->Warnings());
    TTargetSearch search(*target);
    std::vector<std::string> found;
    // The profile templates, a fixed C:\Users path, climbing above the root and %%wt% must all
    // find nothing; only the machine's folders may be hits.
    for (const char* pathTemplate :
         {"[programfiles32root]\\conduit", "%%commonappdatafolder%%\\askpartnernetwork",
          "%%appdatafolder%%\\babylontoolbar", "C:\\Users\\ann\\AppData\\Roaming\\nothing",
          "%%profilefolder%%\\..\\..\\..", "%%wt%%"})
      for (const TFolderHit& hit : search.Find(pathTemplate)) {
        // The path relative to the tree: the tree's path and the slash after it are dropped.
        found.push_back(hit.Path.substr(tree.Path().size() + 1));
        // Hits of a machine-only target carry no profiles.
        EXPECT_TRUE(hit.Profiles.empty()) << c.Name;
      }
    EXPECT_EQ(found, c.Found) << c.Name;
  }
}

// A target reads each profile's hive once and lets it go: libhivex keeps a hive's file open, so
// with every hive kept the profiles beyond the limit of open files lost theirs.
TEST(Target, ReadsEveryProfilesHiveWhateverTheLimitOfOpenFiles) {
  // Twice the lowered limit of 40 open files below; had every hive stayed open, profiles past the
  // limit would fail.
  constexpr int Profiles = 80;
  TTargetTree tree;
  std::vector<std::pair<std::string, std::string>> list;
  for (int i = 0; i < Profiles; ++i)
    list.emplace_back("S-1-5-21-6-" + std::to_string(1000 + i), "C:\\Users\\u" + std::to_string(i));
  tree.Software(false, list);
  for (int i = 0; i < Profiles; ++i)
    tree.NtUser("Users/u" + std::to_string(i), [](THiveBuilder& hive) {
      hive.SetString(UserShellFolders, "AppData", "%USERPROFILE%\\Own", true);
    });
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit lowered = saved;
  // Only the soft limit is lowered; the hard limit is unchanged, so it can be raised back
  // afterwards.
  lowered.rlim_cur = 40;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::unique_ptr<TTarget> target;
  try {
    // The limit is restored before rethrowing as well, so later tests in the process run with the
    // normal limit.
    target = TTarget::OpenWindows(tree.Path());
  } catch (...) {
    ::setrlimit(RLIMIT_NOFILE, &saved);
    throw;
  }
  ::setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_EQ(target->Profiles().size(), static_cast<size_t>(Profiles));
  for (size_t pass = 0; pass < target->PassCount(); ++pass)
    EXPECT_EQ(target->Values(pass, rb32).SpecialFolders.at(CSIDL_APPDATA),
              "C:\\Users\\u" + std::to_string(pass) + "\\Own");
  EXPECT_TRUE(target->Warnings().empty()) << ::testing::PrintToString(target->Warnings());
}

// A tree without hives is scanned in the standard layout: every folder below the profiles folder
// but the shared ones is a profile, and the machine's folders are taken too. A tree without a
// Windows folder is no installation at all.
TEST(Target, ScansATreeWithoutHivesInTheStandardLayoutAndRefusesOneWithoutWindows) {
  // Error holds PATH for the tree path, and an empty Error means the tree must open. Layout, when
  // not empty, names the standard layout the missing-SOFTWARE warning must mention.
  struct TCase {
    const char* Name;
    std::function<void(const TTargetTree&)> Build;
    std::string Error;  // with PATH for the tree; empty: opened
    bool Is64Bit;
    std::vector<std::string> Profiles;
    std::vector<TFind> Finds;
    std::string Layout;  // the standard layout a warning names
  } cases[] = {
      {"Users without any hive",
       [](const TTargetTree& tree) {
         // Users with no hive at all: Public and Default are not profiles, so Bob is the only one.
         // Without Program Files (x86) the target is 32-bit, and [programfiles32root] is Program
         // Files.
         tree.Folders({"Windows/System32", "Users/Bob/AppData/Roaming/Conduit", "Users/Public",
                       "Users/Default/AppData/Roaming/Conduit", "ProgramData/SweetPacks",
                       "Program Files/Conduit"});
       },
       "",
       false,
       {"Bob"},
       {{"%%appdatafolder%%\\conduit", {{"Users/Bob/AppData/Roaming/Conduit", {"Bob"}}}},
        {"%%commonappdatafolder%%\\sweetpacks", {{"ProgramData/SweetPacks", {"Bob"}}}},
        {"[programfiles32root]\\conduit", {{"Program Files/Conduit", {"Bob"}}}}},
       "Users"},
      {"Documents and Settings without any hive, WINNT",
       [](const TTargetTree& tree) {
         // WINNT serves as the Windows folder, with system32 in lowercase. Local app data lies
         // below Local Settings\Application Data in this layout.
         tree.Folders({"WINNT/system32", "Documents and Settings/carl/Application Data/Conduit",
                       "Documents and Settings/dora/Local Settings/Application Data/Helper",
                       "Documents and Settings/All Users/Application Data/SweetPacks"});
       },
       "",
       false,
       {"carl", "dora"},
       {{"%%appdatafolder%%\\conduit",
         {{"Documents and Settings/carl/Application Data/Conduit", {"carl"}}}},
        {"%%localappdatafolder%%\\helper",
         {{"Documents and Settings/dora/Local Settings/Application Data/Helper", {"dora"}}}},
        {"%%commonappdatafolder%%\\sweetpacks",
         {{"Documents and Settings/All Users/Application Data/SweetPacks", {"carl", "dora"}}}},
        {"[system32root]", {{"WINNT/system32", {"carl", "dora"}}}}},
       "Documents and Settings"},
      {"64-bit by its Program Files (x86) folder alone",
       [](const TTargetTree& tree) {
         // Lowercase windows and users must still be found. Program Files (x86) alone makes the
         // target 64-bit, so [programfiles32root] reaches both folders.
         tree.Folders({"windows/system32", "Program Files (x86)/Conduit", "Program Files/X64Tool",
                       "users/Bob"});
       },
       "",
       true,
       {"Bob"},
       {{"[programfiles32root]\\conduit", {{"Program Files (x86)/Conduit", {"Bob"}}}},
        {"[programfiles32root]\\x64tool", {{"Program Files/X64Tool", {"Bob"}}}}},
       "Users"},
      {"64-bit by the SOFTWARE hive's WOW6432Node key alone",
       [](const TTargetTree& tree) {
         // The SOFTWARE hive has no 32-bit values, but its WOW6432Node key alone makes the target
         // 64-bit. The layout is empty because SOFTWARE is there, so no warning is checked.
         tree.Software(false, {{"S-1-5-21-5-1001", "C:\\Users\\ann"}},
                       [](THiveBuilder& hive) { hive.Key("WOW6432Node"); });
         tree.NtUser("Users/ann");
         tree.Folders({"Program Files/Conduit"});
       },
       "",
       true,
       {"ann"},
       {{"[programfiles32root]\\conduit", {{"Program Files/Conduit", {"ann"}}}}},
       ""},
      {"no Windows folder",
       [](const TTargetTree& tree) {
         // Folders that look like an installation, but without any Windows folder.
         tree.Folders({"Users/Bob/AppData/Roaming/Conduit", "ProgramData/SweetPacks"});
       },
       "not a Windows installation: PATH has no Windows folder"},
      {"a file named Windows",
       [](const TTargetTree& tree) {
         // A file named Windows does not count as the Windows folder.
         tree.Write("Windows", "");
         tree.Folders({"Users/Bob"});
       },
       "not a Windows installation: PATH has no Windows folder"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTargetTree tree;
    c.Build(tree);
    if (!c.Error.empty()) {
      std::string message = c.Error;
      // The error is compared whole, with PATH replaced by the tree's path.
      message.replace(message.find("PATH"), 4, tree.Path());
      try {
        TTarget::OpenWindows(tree.Path());
        ADD_FAILURE() << "opened";
      } catch (const EGrendixError& error) {
        EXPECT_EQ(error.what(), message);
      }
      continue;
    }
    std::unique_ptr<TTarget> target = TTarget::OpenWindows(tree.Path());
    EXPECT_EQ(target->Is64Bit(), c.Is64Bit);
    EXPECT_FALSE(target->MachineOnly());
    std::vector<std::string> profiles;
    for (const TMachineProfile& profile : target->Profiles()) profiles.push_back(profile.Name);
    EXPECT_EQ(profiles, c.Profiles);
    TTargetSearch search(*target);
    for (const TFind& find : c.Finds) {
      std::vector<std::pair<std::string, std::vector<std::string>>> got, want;
      for (const TFolderHit& hit : search.Find(find.Template))
        got.emplace_back(hit.Path, hit.Profiles);
      for (const THit& hit : find.Hits) want.emplace_back(tree / hit.Relative, hit.Profiles);
      EXPECT_EQ(got, want) << find.Template;
    }
    if (!c.Layout.empty()) {
      const std::string warning = "The SOFTWARE registry hive of " + tree.Path() +
                                  " is missing: its folders are taken from the standard " +
                                  c.Layout + " layout";
      // The missing-SOFTWARE warning, with the layout's name, must appear exactly once.
      EXPECT_EQ(std::count(target->Warnings().begin(), target->Warnings().end(), warning), 1)
          << ::testing::PrintToString(target->Warnings());
    }
  }
}

}  // namespace
}  // namespace grendix
