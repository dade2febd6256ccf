/*
 * Tests how targets are found: MountPoints reads mount points from text in the mountinfo format,
 * and DiscoverTargets searches mount points, a home folder and one named prefix path for Windows
 * installations and Wine prefixes. Every place in TDiscoveryPlaces points into a scratch tree. The
 * results are compared as the one-line texts FoundTargetLine makes, in the order discovery gives
 * them.
 */
#include "targets/TargetDiscovery.h"

#include "targets/TargetTree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using test::TTargetTree;

// A prefix with the given user and Public under drive_c/users and a system.reg holding only the
// header; Public never appears among the expected users.
void MakePrefix(const TTargetTree& tree, const std::string& relative, const std::string& user) {
  tree.Folders({relative + "/drive_c/users/" + user, relative + "/drive_c/users/Public"});
  tree.Write(relative + "/system.reg", "WINE REGISTRY Version 2\n");
}

TEST(TargetDiscovery, ReadsMountPointsWithTheirEscapesAndWithoutPseudoFilesystems) {
  const std::string text =
      "22 1 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
      "40 1 8:3 / /mnt/win\\040disk rw,relatime shared:1 - ntfs3 /dev/sda3 rw\n"
      "41 1 8:4 / /media/x rw - fuseblk /dev/sda4 rw\n"
      "short line\n"
      "42 1 8:5 / /no/separator rw\n";
  // The proc line is dropped as a pseudo filesystem, \040 becomes a space, and fuseblk stays. A
  // line too short to parse is dropped, and so is one without the " - " separator.
  EXPECT_EQ(MountPoints(text), (std::vector<std::string>{"/mnt/win disk", "/media/x"}));
}

TEST(TargetDiscovery, FindsInstallationsAndPrefixesEachOnceWithTheirUsers) {
  TTargetTree tree;
  // Mounted filesystems: one installation (names in another case), one plain disk.
  tree.Folders({"mnt/win disk/WINDOWS/system32/Config", "mnt/win disk/Users/ann", "mnt/data"});
  // The SOFTWARE hive holds no hive at all, yet the installation is found, so discovery does not
  // depend on reading it.
  tree.Write("mnt/win disk/WINDOWS/system32/Config/software", "damaged");
  tree.Write("mnt/win disk/Users/ann/ntuser.dat", "");
  std::string mountPoint = tree / "mnt/win disk";
  // Replaces the first space of the mount point with \040, as mountinfo writes a space.
  std::string escaped = mountPoint.substr(0, mountPoint.find(' ')) + "\\040disk";
  // The installation's filesystem is listed twice and must be reported once; mnt/data, a plain
  // disk, gives nothing.
  tree.Write("mountinfo", "40 1 8:3 / " + escaped + " rw - ntfs3 /dev/sda3 rw\n" + "41 1 8:4 / " +
                              tree / "mnt/data" + " rw - ext4 /dev/sda4 rw\n" + "42 1 8:3 / " +
                              escaped + " rw - ntfs3 /dev/sda3 rw\n");
  // Prefixes in each usual place; Steam's two roots are one folder.
  MakePrefix(tree, "home/.wine", "u1");
  MakePrefix(tree, "home/.local/share/wineprefixes/games", "u2");
  MakePrefix(tree, "home/.local/share/Steam/steamapps/compatdata/480/pfx", "steamuser");
  fs::create_directories(tree / "home/.steam");
  // The link gives a second route to the same compatdata prefix; it is expected once, under the
  // path through the link.
  fs::create_directory_symlink(tree / "home/.local/share/Steam", tree / "home/.steam/steam");
  MakePrefix(tree, "home/.var/app/com.usebottles.bottles/data/bottles/bottles/Office", "u3");
  MakePrefix(tree, "elsewhere/custom", "u4");
  // A folder with only drive_c in it is not reported as a prefix.
  tree.Folders({"home/.local/share/wineprefixes/not-a-prefix/drive_c"});

  TDiscoveryPlaces places;
  places.MountInfo = tree / "mountinfo";
  places.Home = tree / "home";
  places.WinePrefix = tree / "elsewhere/custom";
  std::vector<std::string> lines;
  for (const TFoundTarget& found : DiscoverTargets(places)) lines.push_back(FoundTargetLine(found));
  // Installations come first, then the named prefix, then the prefixes under home in the order
  // shown.
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "Windows installation " + mountPoint + " (users: ann)",
                "Wine prefix " + tree / "elsewhere/custom" + " (users: u4)",
                "Wine prefix " + tree / "home/.wine" + " (users: u1)",
                "Wine prefix " + tree / "home/.local/share/wineprefixes/games" + " (users: u2)",
                "Wine prefix " + tree / "home/.steam/steam/steamapps/compatdata/480/pfx" +
                    " (users: steamuser)",
                "Wine prefix " +
                    tree / "home/.var/app/com.usebottles.bottles/data/bottles/bottles/Office" +
                    " (users: u3)",
            }));
}

TEST(TargetDiscovery, FindsNothingWhereNothingIs) {
  TTargetTree tree;
  TDiscoveryPlaces places;
  places.MountInfo = tree / "no-mountinfo";
  places.Home = tree / "no-home";
  EXPECT_TRUE(DiscoverTargets(places).empty());
  // A target with an empty user list gets "(no users found)" in place of the list.
  EXPECT_EQ(FoundTargetLine({mkWine, "/p", {}}), "Wine prefix /p (no users found)");
}

}  // namespace
}  // namespace grendix
