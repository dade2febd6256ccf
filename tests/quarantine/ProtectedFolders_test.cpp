/*
 * Checks that ProtectedFolders collects every folder the host reports, plus the settings folder,
 * in canonical form: sorted, free of duplicates and with no empty entries. It also checks that a
 * failing look-up propagates, and that CanonicalObjectPath resolves links in the parent folders
 * but not in the last component.
 */
#include "quarantine/ProtectedFolders.h"
#include "core/Errors.h"
#include "platform/FixedSystemFolders.h"
#include "support/QuarantineTestTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace grendix {
namespace {

using test::TTempTree;

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(ProtectedFolders, GathersEveryHostFolderInCanonicalForm) {
  TTempTree tree;
  // The temporary root may itself lie below a link, so the expected paths are built from its
  // canonical form.
  const std::string root = CanonicalFolder(tree.Root());
  TFixedSystemFolders host;
  host.SetTempFolder(tree.Folder("tmp"));
  host.SetSpecialFolder(CSIDL_APPDATA, tree.Link("config-link", tree.Folder("config")));
  // The folder does not exist, yet ".." is still resolved: "etc/autostart/../xdg" is expected as
  // "etc/xdg".
  host.SetSpecialFolder(CSIDL_COMMON_STARTUP, tree / "etc/autostart/../xdg");  // does not exist
  // A trailing slash, on this folder and on the settings folder, is dropped in the result.
  host.SetSpecialFolder(CSIDL_DESKTOP, tree.Folder("Desktop") + "/");
  host.SetProgramFilesFolder(tree.Folder("opt"));
  host.SetCommonFilesFolder(tree.Folder("share"));
  host.SetLocalAppDataFolder(tree.Folder("local"));

  std::vector<std::string> list = ProtectedFolders(host, tree.Folder("settings") + "/");

  // "/" and the canonical HOME are expected even though this host sets neither.
  for (const std::string& expected :
       {std::string("/"), root + "/tmp", root + "/config", root + "/etc/xdg", root + "/Desktop",
        root + "/opt", root + "/share", root + "/local", root + "/settings",
        CanonicalFolder(std::getenv("HOME"))})
    EXPECT_TRUE(Contains(list, expected)) << expected;
  EXPECT_FALSE(Contains(list, "")) << "a failed look-up protects nothing";
  // The link is followed, so only its target "config" appears in the list.
  EXPECT_FALSE(Contains(list, root + "/config-link"));
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
  EXPECT_EQ(std::adjacent_find(list.begin(), list.end()), list.end());
}

TEST(ProtectedFolders, ARaisingLookUpIsNotSwallowed) {
  TFixedSystemFolders host;
  // This look-up raises, and ProtectedFolders must pass the EGrendixError on rather than skip the
  // folder.
  host.SetRegistryFailure(rrCurrentUser,
                          "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                          "Local AppData");
  EXPECT_THROW(ProtectedFolders(host, "/settings"), EGrendixError);
}

TEST(ProtectedFolders, ALinkIsJudgedWhereItStands) {
  TTempTree tree;
  const std::string root = CanonicalFolder(tree.Root());
  tree.Link("link-to-home", "/root");
  tree.Link("alias", tree.Folder("real"));

  // The final component is left as it is, so the link stays in place, while "alias" as a parent is
  // resolved, giving "real/x".
  EXPECT_EQ(CanonicalObjectPath(tree / "link-to-home"), root + "/link-to-home");
  EXPECT_EQ(CanonicalObjectPath(tree / "alias/x"), root + "/real/x");
  EXPECT_EQ(CanonicalObjectPath("/tmp"), "/tmp");
  EXPECT_EQ(CanonicalObjectPath("/"), "/");
  // A missing parent folder cannot be resolved and throws EInOutError.
  EXPECT_THROW(CanonicalObjectPath(tree / "missing/x"), EInOutError);
}

}  // namespace
}  // namespace grendix
