// Installs the machine orders: managed Chromium policies, Firefox's policies.json and external
// install files, below a root of the test's own.
#include "browsers/PolicyInstall.h"
#include "browsers/BrowserFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace grendix {
namespace {

using test::WriteText;

// Tests LinuxPolicyInstalls, which reads Chromium and Firefox policy files and Chromium's
// external-install files under a given root and lists each extension they order installed, with a
// warning for a damaged file. It also tests InstallEntryId, which takes an add-on ID from an
// install URL or path. The first test builds a tree, flattens each TPolicyInstall into a row with
// the root cut from its path and the ID cut to two letters, and compares the whole list in order.
TEST(LinuxPolicyInstalls, ForcelistSettingsFirefoxAndExternalFiles) {
  test::TTempFolder root;
  const std::string a(32, 'a'), b(32, 'b'), c(32, 'c'), d(32, 'd'), e(32, 'e');
  // a carries an update URL after ';', the number 5 is skipped, and b is bare; both come out
  // force_installed.
  WriteText(root / "etc/opt/chrome/policies/managed/10-corp.json",
            R"({"ExtensionInstallForcelist":[")" + a +
                R"(;https://clients2.google.com/service/update2/crx", 5, ")" + b + R"("]})");
  // The key naming c and d gives a row for each ID; the '*' default and the blocked e are not
  // installs.
  WriteText(root / "etc/opt/chrome/policies/managed/20-settings.json",
            R"({"ExtensionSettings":{"*":{"installation_mode":"blocked"},")" + c + "," + d +
                R"(":{"installation_mode":"force_installed"},")" + e +
                R"(":{"installation_mode":"blocked"}}})");
  WriteText(root / "etc/opt/chrome/policies/managed/notes.txt", "{}");
  // This unclosed Brave file is the source of the only warning and gives no rows.
  WriteText(root / "etc/brave/policies/managed/broken.json", "{\"ExtensionInstallForcelist\":[");
  // Firefox's ExtensionSettings entry keeps its own mode; of the Install list only the URL ending
  // in .xpi gives an ID (ok), with an empty mode, while the .zip path and 7 give nothing.
  WriteText(root / "etc/firefox/policies/policies.json",
            R"({"policies":{"ExtensionSettings":{"helper@evil.example":
                {"installation_mode":"normal_installed","install_url":"file:///x.xpi"}},
                "Extensions":{"Install":["https://a.example/dl/ok@fine.xpi?x=1",
                                         "/opt/addons/x.zip", 7]}}})");
  // external_crx makes this file an install for Chromium, with the ID taken from the file name.
  WriteText(root / "usr/share/chromium/extensions/" + a + ".json", R"({"external_crx":"/x.crx"})");
  // Emptied by a clean: installs nothing.
  WriteText(root / "usr/share/chromium/extensions/" + b + ".json", "{}\n");

  std::vector<std::string> warnings;
  std::vector<std::string> rows;
  for (const TPolicyInstall& p : LinuxPolicyInstalls(root.Path() + "/", warnings))
    rows.push_back(p.Browser + "|" + p.File.substr(root.Path().size()) + "|" + p.Setting + "|" +
                   p.Id.substr(0, 2) + "|" + p.Mode);
  const std::string managed = "/etc/opt/chrome/policies/managed/";
  EXPECT_EQ(rows,
            (std::vector<std::string>{
                "Google Chrome|" + managed +
                    "10-corp.json|ExtensionInstallForcelist|aa|"
                    "force_installed",
                "Google Chrome|" + managed +
                    "10-corp.json|ExtensionInstallForcelist|bb|"
                    "force_installed",
                "Google Chrome|" + managed +
                    "20-settings.json|ExtensionSettings|cc|"
                    "force_installed",
                "Google Chrome|" + managed +
                    "20-settings.json|ExtensionSettings|dd|"
                    "force_installed",
                "Firefox|/etc/firefox/policies/policies.json|ExtensionSettings|he|"
                "normal_installed",
                "Firefox|/etc/firefox/policies/policies.json|Extensions Install|ok|",
                "Chromium|/usr/share/chromium/extensions/" + a + ".json|external install|aa|"}));
  // Only broken.json warns; the emptied external file and the unreadable entries are passed over
  // in silence.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("broken.json"), std::string::npos);
}

TEST(InstallEntryId, ThePackagesFileNameWithoutItsEnding) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://a.example/dl/x@y.xpi", "x@y"},
      {"https://a.example/dl/{1234-ab}.xpi?src=ad#top", "{1234-ab}"},
      {"C:\\Addons\\z@w.xpi", "z@w"},
      {"file:///opt/z@w.xpi", "z@w"},
      {"/opt/addons/x.zip", ""},
      {"https://a.example/dl/.xpi", ""},
      {"https://a.example/latest", ""},
  };
  // The ID is the last path part after '/' or '\', with the query and fragment cut off, when it
  // ends in .xpi with something before it; a .zip, a bare .xpi or a name with no ending gives an
  // empty result.
  for (const auto& [entry, id] : cases) EXPECT_EQ(InstallEntryId(entry), id) << entry;
}

}  // namespace
}  // namespace grendix
