/*
 * Tests TTargetResolver, which maps a Windows path onto a folder below one root for the system
 * drive D. Locate sorts each path into folder, missing, not on the system drive or outside the
 * root, and writes the Linux path for a folder. Resolve gives that path only for a folder and
 * nullopt otherwise. Names are matched without regard to case and come back as spelt on disk, ".."
 * stops at the root, and a link that leaves the root is refused.
 */
#include "targets/TargetResolver.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using test::TTempFolder;

TEST(TargetResolver, LooksOnlyAtTheSystemDriveAndNeverLeavesTheRoot) {
  TTempFolder scratch;
  const std::string root = scratch / "drive";
  for (const char* dir : {"drive/Users/Ann/AppData", "drive/Program Files", "outside/Secret"})
    fs::create_directories(scratch / dir);
  // Documents is a link out of the root, so it and anything below it must be lcOutsideRoot.
  fs::create_directory_symlink(scratch / "outside", root + "/Users/Ann/Documents");
  // A relative link to a sibling folder stays inside, so it resolves, and the path keeps the
  // link's own name.
  fs::create_directory_symlink("AppData", root + "/Users/Ann/Inside");
  // The drive letter is given in lowercase, and both "D:" and "d:" paths must match it.
  TTargetResolver resolver(root, 'd');
  struct TCase {
    std::string Path;
    TLocation Location;
    std::string Relative;  // for lcFolder
  } cases[] = {
      {"D:\\users\\ann\\appdata", lcFolder, "Users/Ann/AppData"},
      {"d:/PROGRAM FILES", lcFolder, "Program Files"},
      {"\\Users\\Ann", lcFolder, "Users/Ann"},
      {"D:", lcFolder, ""},
      {"D:\\..\\..\\Users", lcFolder, "Users"},
      {"D:\\users\\ann\\inside", lcFolder, "Users/Ann/Inside"},  // a link that stays inside
      {"D:\\users\\nobody", lcMissing, ""},
      {"C:\\Users\\Ann", lcNotOnSystemDrive, ""},
      {"z:\\", lcNotOnSystemDrive, ""},
      {"\\\\server\\share\\Users", lcNotOnSystemDrive, ""},
      {"Users\\Ann", lcNotOnSystemDrive, ""},  // relative to a working folder the target lacks
      {"", lcNotOnSystemDrive, ""},
      {"D:\\Users\\Ann\\Documents", lcOutsideRoot, ""},
      {"D:\\Users\\Ann\\Documents\\secret", lcOutsideRoot, ""},
  };
  for (const TCase& c : cases) {
    std::string linux;
    // Both sides are compared as int; linux receives the folder's path only for lcFolder.
    EXPECT_EQ(int(resolver.Locate(c.Path, &linux)), int(c.Location)) << c.Path;
    if (c.Location == lcFolder) {
      // An empty Relative stands for the root itself, as for "D:" alone.
      EXPECT_EQ(linux, c.Relative.empty() ? root : root + "/" + c.Relative) << c.Path;
      EXPECT_EQ(resolver.Resolve(c.Path), linux) << c.Path;
    } else {
      EXPECT_EQ(resolver.Resolve(c.Path), std::nullopt) << c.Path;
    }
  }
}

}  // namespace
}  // namespace grendix
