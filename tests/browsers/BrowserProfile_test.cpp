// Which profiles a browser folder holds: Local State's list, else the profile folders; Firefox's
// profiles.ini with relative and absolute paths.
#include "browsers/BrowserProfile.h"
#include "browsers/BrowserFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using test::TTempFolder;
using test::WriteText;

// Joins each profile's folder and name, so one vector comparison checks both fields and their
// order.
std::vector<std::string> Folders(const std::vector<TBrowserProfile>& profiles) {
  std::vector<std::string> names;
  for (const TBrowserProfile& profile : profiles)
    names.push_back(profile.Folder + "=" + profile.Name);
  return names;
}

// Each case builds its own folder tree and optional Local State, then checks the listed profiles
// and the number of warnings.
TEST(ChromiumProfiles, ComeFromLocalStateElseFromTheProfileFolders) {
  struct TCase {
    const char* What;
    std::vector<std::string> Dirs;
    const char* LocalState;  // nullptr: none
    std::vector<std::string> Expected;
    // How many warnings ChromiumProfiles must append; only a Local State that cannot be parsed
    // gives one.
    size_t Warnings;
  };
  const TCase cases[] = {
      {"Local State names them; a folder that is gone is left out",
       {"Default", "Profile 3", "System Profile"},
       R"({"profile":{"info_cache":{"Default":{"name":"Ann"},"Profile 3":{"name":"Work"},
           "Profile 9":{"name":"Gone"}}}})",
       {"Default=Ann", "Profile 3=Work"},
       0},
      {"no Local State: Default and Profile N in number order, not the system or guest ones",
       {"Default", "Profile 10", "Profile 2", "System Profile", "Guest Profile", "Crashpad"},
       nullptr,
       {"Default=Default", "Profile 2=Profile 2", "Profile 10=Profile 10"},
       0},
      {"a damaged Local State: one warning, then the folders",
       {"Default"},
       R"({"profile":{"info_cache":{"Def)",
       {"Default=Default"},
       1},
      {"a path in Local State does not lead out of the folder",
       {"Default"},
       R"({"profile":{"info_cache":{"../../etc":{},"a/b":{}}}})",
       {"Default=Default"},
       0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TTempFolder root;
    // Creating the folders first matters: a Local State entry without a folder is dropped.
    for (const std::string& dir : c.Dirs) fs::create_directories(root / dir);
    if (c.LocalState) WriteText(root / "Local State", c.LocalState);
    std::vector<std::string> warnings;
    // A fresh warnings vector per case, so each count stands alone.
    EXPECT_EQ(Folders(ChromiumProfiles({"Chromium", bfChromium, root.Path(), ""}, warnings)),
              c.Expected);
    EXPECT_EQ(warnings.size(), c.Warnings);
  }
}

// With Preferences directly in the given folder, that folder itself is the single profile and
// nothing about it is left in place.
TEST(ChromiumProfiles, ABrowserWithItsProfileInTheUserDataFolderGivesThatFolder) {
  TTempFolder root;
  fs::create_directories(root / "opera");
  WriteText(root / "opera/Preferences", "{}");
  std::vector<std::string> warnings;
  const auto profiles = ChromiumProfiles({"Opera", bfChromium, root / "opera", ""}, warnings);
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].Path, root / "opera");
  EXPECT_EQ(profiles[0].LeftInPlace, "");
}

// A profile folder that is a link out of the user-data folder is listed, its objects left.
TEST(ChromiumProfiles, AProfileLinkedOutOfTheBrowsersFolderIsLeftInPlace) {
  TTempFolder root;
  fs::create_directories(root / "chromium/Profile 1");
  fs::create_directories(root / "elsewhere");
  // Default is a directory symlink to a folder outside chromium, so its real location escapes the
  // browser's folder.
  fs::create_directory_symlink(root / "elsewhere", root / "chromium/Default");
  std::vector<std::string> warnings;
  const auto profiles = ChromiumProfiles({"Chromium", bfChromium, root / "chromium", ""}, warnings);
  // The linked profile is still listed, in the same Default-first order as the others.
  ASSERT_EQ(Folders(profiles),
            (std::vector<std::string>{"Default=Default", "Profile 1=Profile 1"}));
  // LeftInPlace gives the reason its objects are not touched, naming the browser's folder.
  EXPECT_EQ(profiles[0].LeftInPlace, "the profile lies outside " + root / "chromium");
  EXPECT_EQ(profiles[1].LeftInPlace, "");
}

TEST(FirefoxProfiles, RelativeAndAbsolutePathsOfProfilesIni) {
  TTempFolder root;
  fs::create_directories(root / "ff/Profiles/ab12.default-release");
  fs::create_directories(root / "elsewhere/work");
  // The CRLF line ends must be handled. Profile1 comes before Profile0 in the file and is listed
  // first, so the results follow section order, not profile numbers. The Install section gives no
  // profile.
  WriteText(root / "ff/profiles.ini",
            "[Install4F96]\r\nDefault=Profiles/ab12.default-release\r\n\r\n"
            "[Profile1]\r\nName=work\r\nIsRelative=0\r\nPath=C:\\Work\r\n\r\n"
            "[Profile0]\r\nName=default-release\r\nIsRelative=1\r\n"
            "Path=Profiles/ab12.default-release\r\n\r\n"
            "[Profile2]\r\nName=gone\r\nIsRelative=1\r\nPath=Profiles/gone\r\n\r\n"
            "[Profile3]\r\nName=out\r\nIsRelative=1\r\nPath=../../elsewhere/work\r\n");
  std::vector<std::string> asked;
  // Records each path it is asked for and always answers with the same existing folder.
  TPathResolver resolve = [&](const std::string& path) -> std::optional<std::string> {
    asked.push_back(path);
    return root / "elsewhere/work";
  };
  std::vector<std::string> warnings;
  // Profiles gone and out are missing from the result, and no warning is given for either.
  const auto profiles = FirefoxProfiles({"Firefox", bfFirefox, root / "ff", ""}, resolve, warnings);
  EXPECT_EQ(Folders(profiles),
            (std::vector<std::string>{"work=work", "ab12.default-release=default-release"}));
  // Only the IsRelative=0 path goes to the resolver, once, as its raw text; relative paths are
  // never passed to it.
  EXPECT_EQ(asked, std::vector<std::string>{"C:\\Work"});
  EXPECT_TRUE(warnings.empty());
  // The profile profiles.ini names outside the browser's folder is listed, its objects left.
  EXPECT_EQ(profiles[0].LeftInPlace, "the profile lies outside " + root / "ff");
  EXPECT_EQ(profiles[1].LeftInPlace, "");
}

}  // namespace
}  // namespace grendix
