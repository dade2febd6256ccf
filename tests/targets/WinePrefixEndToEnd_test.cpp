// A real prefix made by Wine itself, scanned through the target's folders.
#include "targets/Target.h"
#include "targets/TargetSearch.h"
#include "targets/WineRegistry.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using testing::TTempFolder;

// The first of NAMES found on PATH, else the first existing of FALLBACKS.
std::string FindProgram(std::initializer_list<const char*> names,
                        std::initializer_list<const char*> fallbacks) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (const char* name : names) {
    size_t pos = 0;
    while (pos <= dirs.size()) {
      size_t end = dirs.find(':', pos);
      if (end == std::string::npos) end = dirs.size();
      std::string candidate = dirs.substr(pos, end - pos) + "/" + name;
      if (end > pos && ::access(candidate.c_str(), X_OK) == 0) return candidate;
      pos = end + 1;
    }
  }
  for (const char* fallback : fallbacks)
    if (::access(fallback, X_OK) == 0) return fallback;
  return std::string();
}

TEST(WinePrefixEndToEnd, FindsWhatIsPlantedInAPrefixMadeByWineboot) {
  std::string wine = FindProgram({"wine64", "wine"}, {"/usr/lib/wine/wine64"});
  std::string wineserver = FindProgram({"wineserver"}, {"/usr/lib/wine/wineserver"});
  if (wine.empty() || wineserver.empty())
    GTEST_SKIP() << "Wine (Debian's wine64) is not installed: no real prefix to scan";

  TTempFolder scratch;
  const std::string prefix = scratch / "prefix";
  const std::string home = scratch / "home";
  fs::create_directories(home);
  // No display, no prompts for Mono or Gecko; Wine links the profile's Documents into HOME.
  std::string environment = "env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX='" + prefix + "' HOME='" +
                            home + "' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' ";
  int booted = std::system(
      (environment + "'" + wine + "' wineboot -i > '" + scratch.Path() + "/wineboot.log' 2>&1")
          .c_str());
  std::system((environment + "'" + wineserver + "' -w").c_str());
  ASSERT_EQ(booted, 0) << testing::ReadFile(scratch / "wineboot.log");

  // The reader takes all of Wine's own files.
  EXPECT_EQ(TWineRegistry::Load(prefix + "/system.reg").SkippedLines(), 0u);
  EXPECT_EQ(TWineRegistry::Load(prefix + "/user.reg").SkippedLines(), 0u);

  std::unique_ptr<TTarget> target = TTarget::OpenWine(prefix);
  ASSERT_EQ(target->Profiles().size(), 1u);
  const TTargetProfile& profile = target->Profiles()[0];
  EXPECT_EQ(profile.LinuxFolder, prefix + "/drive_c/users/" + profile.Name);
  EXPECT_TRUE(target->Is64Bit());
  const std::string user = "C:\\users\\" + profile.Name;
  EXPECT_EQ(target->Values(0, rb32).ProgramFiles, "C:\\Program Files (x86)");
  EXPECT_EQ(target->Values(0, rb64).ProgramFiles, "C:\\Program Files");
  EXPECT_EQ(target->Values(0, rb32).SpecialFolders.at(CSIDL_APPDATA), user + "\\AppData\\Roaming");
  EXPECT_EQ(target->Values(0, rb32).LocalAppData, user + "\\AppData\\Local");
  EXPECT_EQ(target->Values(0, rb32).SpecialFolders.at(CSIDL_PERSONAL), user + "\\Documents");
  EXPECT_EQ(target->Values(0, rb32).SpecialFolders.at(CSIDL_COMMON_APPDATA), "C:\\ProgramData");
  // Documents leads into HOME, outside the prefix: said once, not followed.
  EXPECT_EQ(std::count_if(target->Warnings().begin(), target->Warnings().end(),
                          [](const std::string& line) {
                            return line.find("Personal of") != std::string::npos;
                          }),
            1)
      << ::testing::PrintToString(target->Warnings());

  const std::string drive = prefix + "/drive_c";
  const std::string profileFolder = profile.LinuxFolder;
  std::optional<std::string> temp = target->Resolver().Resolve(target->Values(0, rb32).TempFolder);
  ASSERT_TRUE(temp) << target->Values(0, rb32).TempFolder;
  for (const std::string& dir :
       {profileFolder + "/AppData/Roaming/BabylonToolbar", drive + "/Program Files (x86)/Conduit",
        drive + "/Program Files/Common Files/SearchProtect",
        drive + "/ProgramData/AskPartnerNetwork", *temp + "/Junkware", home + "/Toolbar",
        scratch / "OutsideObject"})
    fs::create_directories(dir);

  TTargetSearch search(*target);
  struct TCase {
    std::string Template;
    std::string Found;  // empty: nothing
  } cases[] = {
      {"%%appdatafolder%%\\BabylonToolbar", profileFolder + "/AppData/Roaming/BabylonToolbar"},
      {"[programfiles32root]\\Conduit", drive + "/Program Files (x86)/Conduit"},
      {"%%commonfilesfolder%%\\searchprotect", drive + "/Program Files/Common Files/SearchProtect"},
      {"%%commonappdatafolder%%\\AskPartnerNetwork", drive + "/ProgramData/AskPartnerNetwork"},
      {"%%wintemp%%\\junkware", *temp + "/Junkware"},
      {"%%personalfolder%%\\toolbar", ""},
      {"z:" + scratch.Path() + "/OutsideObject", ""},
      {"%%root%%\\..\\..\\OutsideObject", ""},
  };
  for (const TCase& c : cases) {
    std::vector<TTargetHit> hits = search.Find(c.Template);
    if (c.Found.empty()) {
      EXPECT_TRUE(hits.empty()) << c.Template << " found " << hits[0].LinuxPath;
      continue;
    }
    ASSERT_EQ(hits.size(), 1u) << c.Template;
    EXPECT_EQ(hits[0].LinuxPath, c.Found);
    EXPECT_EQ(hits[0].Profiles, std::vector<std::string>{profile.Name});
  }
}

}  // namespace
}  // namespace grendix
