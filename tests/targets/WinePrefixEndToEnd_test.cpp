// A real prefix made by Wine itself, scanned through the target's folders.
#include "targets/Target.h"
#include "targets/TargetSearch.h"
#include "targets/WineRegistry.h"

#include "support/TempFolder.h"
#include "targets/WinePrefix.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using test::TTempFolder;

TEST(WinePrefixEndToEnd, FindsWhatIsPlantedInAPrefixMadeByWineboot) {
  TTempFolder scratch;
  test::TWinePrefix made = test::MakeWinePrefix(scratch);
  // MakeWinePrefix sets Skipped when no wine or wineserver program is executable, so machines
  // without Wine skip this test instead of failing it.
  if (made.Skipped) GTEST_SKIP() << made.Error;
  // After a failed wineboot, Error holds the wineboot log, and this assertion prints it.
  ASSERT_EQ(made.Error, "");
  const std::string prefix = made.Prefix;
  const std::string home = made.Home;

  // The reader takes all of Wine's own files.
  EXPECT_EQ(TWineRegistry::Load(prefix + "/system.reg").SkippedLines(), 0u);
  EXPECT_EQ(TWineRegistry::Load(prefix + "/user.reg").SkippedLines(), 0u);

  std::unique_ptr<TTarget> target = TTarget::OpenWine(prefix);
  // A fresh wineboot prefix has one user folder under drive_c/users, so exactly one profile is
  // expected.
  ASSERT_EQ(target->Profiles().size(), 1u);
  const TMachineProfile& profile = target->Profiles()[0];
  EXPECT_EQ(profile.LinuxFolder, prefix + "/drive_c/users/" + profile.Name);
  EXPECT_TRUE(target->Is64Bit());
  const std::string user = "C:\\users\\" + profile.Name;
  // The 32-bit registry view gives Program Files (x86), while the 64-bit view gives the plain
  // folder.
  EXPECT_EQ(target->Values(0, rb32).ProgramFiles, "C:\\Program Files (x86)");
  EXPECT_EQ(target->Values(0, rb64).ProgramFiles, "C:\\Program Files");
  EXPECT_EQ(target->Values(0, rb32).SpecialFolders.at(CSIDL_APPDATA), user + "\\AppData\\Roaming");
  EXPECT_EQ(target->Values(0, rb32).LocalAppData, user + "\\AppData\\Local");
  EXPECT_EQ(target->Values(0, rb32).SpecialFolders.at(CSIDL_PERSONAL), user + "\\Documents");
  EXPECT_EQ(target->Values(0, rb32).SpecialFolders.at(CSIDL_COMMON_APPDATA), "C:\\ProgramData");
  // Documents leads into HOME, outside the prefix: said once, not followed.
  EXPECT_EQ(std::count_if(target->Warnings().begin(), target->Warnings().end(),
                          [](const std::string& line) {
                            // Wine links the profile's Documents to SCRATCH/home, outside the
                            // prefix, so this warning must appear exactly once.
                            return line.find("Personal of") != std::string::npos;
                          }),
            1)
      << ::testing::PrintToString(target->Warnings());

  const std::string drive = prefix + "/drive_c";
  const std::string profileFolder = profile.LinuxFolder;
  // The temp folder is resolved through the target, not built by hand, and the ASSERT stops the
  // test before *temp is dereferenced if it does not resolve.
  std::optional<std::string> temp = target->Resolver().Resolve(target->Values(0, rb32).TempFolder);
  ASSERT_TRUE(temp) << target->Values(0, rb32).TempFolder;
  // Each planted folder belongs to one case below, and the last two lie outside the prefix.
  for (const std::string& dir :
       {profileFolder + "/AppData/Roaming/BabylonToolbar", drive + "/Program Files (x86)/Conduit",
        drive + "/Program Files/Common Files/SearchProtect",
        drive + "/ProgramData/AskPartnerNetwork", *temp + "/Junkware", home + "/Toolbar",
        scratch / "OutsideObject"})
    fs::create_directories(dir);

  TTargetSearch search(*target);
  // Found is a Linux path, and an empty one means the search must return no hit.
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
  // The Documents link leads into HOME, the z: path names the scratch folder directly, and the ..
  // path climbs above the root, so all three must give no hit even though their folders exist.
  for (const TCase& c : cases) {
    std::vector<TFolderHit> hits = search.Find(c.Template);
    if (c.Found.empty()) {
      // gtest streams this message only on failure, when hits is non-empty, so hits[0] is valid
      // there.
      EXPECT_TRUE(hits.empty()) << c.Template << " found " << hits[0].Path;
      continue;
    }
    ASSERT_EQ(hits.size(), 1u) << c.Template;
    EXPECT_EQ(hits[0].Path, c.Found);
    // Each hit lists the profiles it was found under, and here that is only the one.
    EXPECT_EQ(hits[0].Profiles, std::vector<std::string>{profile.Name});
  }
}

}  // namespace
}  // namespace grendix
