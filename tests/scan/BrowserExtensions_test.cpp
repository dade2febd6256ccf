// The browser-extension kind over a machine: the listed extensions of every profile and the
// policies that install listed ones become found objects; every extension goes to the inventory;
// a damaged file is one log line.
#include "scan/BrowserExtensions.h"
#include "browsers/BrowserFixture.h"
#include "support/FakeMachine.h"
#include "support/TempFolder.h"
#include "targets/Target.h"
#include "targets/TargetTree.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using test::TTempFolder;
using test::WriteText;

// Three 32-character IDs, each one letter repeated, so the inventory check below can tell them
// apart by their first two characters. Listed and ForcedOnly are on the test list; Harmless is
// not.
const std::string Listed(32, 'k'), Harmless(32, 'h'), ForcedOnly(32, 'f');

TExtensionList TestList() {
  TTextList lines;
  // Each line reads ID=browser;name;threat;source. The third ID is Harmless's first 31 characters
  // followed by 'a', so no installed extension matches it and Harmless stays unlisted; the
  // expectations below show that a shared prefix does not count as a match.
  lines.SetText(Listed + "=chrome;Coupon Tab;adware,browser-hijack;test\n" + ForcedOnly +
                "=edge;Forced Helper;spyware;test\n" + Harmless.substr(0, 31) +
                "a=chrome;Not installed;adware;test\nhelper@evil.example=firefox;Evil "
                "Helper;adware;test\n");
  return TExtensionList(lines);
}

// Keeps every call in the order it arrives, so the tests can compare the exact sequence of
// objects, shown locations and warnings.
struct TRecordingSink : TFoundSink {
  std::vector<std::string> Shown, Warnings;
  std::vector<TFoundObject> Objects;
  void Examining(const std::string& shown) override { Shown.push_back(shown); }
  void Found(TFoundObject object) override { Objects.push_back(std::move(object)); }
  void Warning(const std::string& line) override { Warnings.push_back(line); }
};

// Runs each step of a kind in order, as a scan would, with one sink for all of them.
void RunAll(TObjectKind& kind, TRecordingSink& sink) {
  for (int step = 0; step < kind.StepCount(); ++step) kind.Examine(step, sink);
}

TEST(BrowserExtensions, ListedExtensionsOfEveryProfileAndThePoliciesThatInstallThem) {
  TTempFolder home, root;
  const std::string chromium = home / ".config/chromium";
  // In the Default profile, Listed overrides the new tab, which gives it the "Takes over" detail.
  // Harmless only ever reaches the inventory.
  test::WriteChromiumProfile(
      chromium + "/Default",
      {{Listed, R"({"name":"Coupons","version":"5.0","chrome_url_overrides":{"newtab":"t.html"}})"},
       {Harmless, R"({"name":"Notes","version":"1.0"})"}});
  // A second Chromium profile holding only Harmless adds an inventory entry and no found object.
  test::WriteChromiumProfile(chromium + "/Profile 1", {{Harmless, R"({"name":"Notes"})"}});
  const std::string brave = home / ".config/BraveSoftware/Brave-Browser";
  // The manifest name here is a __MSG_ placeholder, which cannot be shown, so the found object
  // takes "Coupon Tab" from the list instead.
  test::WriteChromiumProfile(brave + "/Default", {{Listed, R"({"name":"__MSG_n__"})"}});
  test::WriteFirefoxProfile(home / ".mozilla/firefox", "x.default-release",
                            {R"({"id":"helper@evil.example","type":"extension","version":"2",
                                 "location":"app-profile","defaultLocale":{"name":"Helper"}})",
                             R"({"id":"ok@example","type":"extension","location":"app-profile"})"});
  // An Edge managed policy forces ForcedOnly, with an update URL after the ';', and Harmless. Only
  // the listed ID becomes a policy object, and it is named "Forced Helper" from the list because
  // no profile holds it.
  WriteText(
      root / "etc/opt/edge/policies/managed/p.json",
      "{\"ExtensionInstallForcelist\":[\"" + ForcedOnly + ";https://u\",\"" + Harmless + "\"]}");

  test::TFakeMachine machine = test::HomeMachine(home.Path());
  const TExtensionList list = TestList();
  // The third option asks for every extension in the inventory; the run with false below shows
  // what that changes.
  TBrowserExtensions kind(list, machine, {THomeChoice{}, root.Path(), true});
  EXPECT_EQ(kind.StepCount(), 5);  // the policies, then four profiles
  TRecordingSink sink;
  RunAll(kind, sink);

  // Each object is flattened to kind, name and location, so the order across steps is checked as
  // well.
  std::vector<std::string> found;
  for (const TFoundObject& o : sink.Objects)
    found.push_back(o.Kind + " " + o.Name + " " + o.Location);
  // The policy step comes first, followed by the profiles in the order Chromium, Brave, Firefox. A
  // Firefox location is its profile folder with the add-on ID in parentheses.
  EXPECT_EQ(
      found,
      (std::vector<std::string>{
          "policy Forced Helper Microsoft Edge ExtensionInstallForcelist " + ForcedOnly + ": " +
              (root / "etc/opt/edge/policies/managed/p.json"),
          "extension Coupons Chromium, Default: " + chromium + "/Default/Extensions/" + Listed,
          // No name of its own to show: the list's.
          "extension Coupon Tab Brave, Default: " + brave + "/Default/Extensions/" + Listed,
          "extension Helper Firefox, x.default-release: " +
              (home / ".mozilla/firefox/x.default-release") + " (helper@evil.example)"}));
  // Coupons is named from its own manifest rather than from the list's "Coupon Tab".
  const TFoundObject& coupons = sink.Objects[1];
  EXPECT_EQ(coupons.Signature, Listed);
  EXPECT_EQ(coupons.Path, chromium + "/Default/Extensions/" + Listed);
  EXPECT_EQ(coupons.Details, (std::vector<std::string>{
                                 "Browser: Chromium", "Profile: Default (Default)",
                                 "Threat: adware,browser-hijack", "Takes over: new-tab page"}));
  // No owning login is recorded here; the Windows case below names the user.
  EXPECT_TRUE(coupons.Profiles.empty());
  // The Firefox add-on has no file here: its profile is where it is shown.
  EXPECT_EQ(sink.Objects[3].Path, "");

  // The inventory holds every extension a profile contains, listed or not. It has nothing from the
  // policy file, since ForcedOnly is in no profile.
  std::vector<std::string> inventory;
  for (const TInstalledExtension& e : kind.Installed())
    inventory.push_back(e.Browser + "/" + e.Profile + "/" + e.Id.substr(0, 2));
  EXPECT_EQ(inventory, (std::vector<std::string>{"Chromium/Default/hh", "Chromium/Default/kk",
                                                 "Chromium/Profile 1/hh", "Brave/Default/kk",
                                                 "Firefox/x.default-release/he",
                                                 "Firefox/x.default-release/ok"}));
  EXPECT_TRUE(sink.Warnings.empty());
  // Shown[0] is the policy step; each profile step shows "Browser, Profile".
  EXPECT_EQ(sink.Shown[1], "Chromium, Default");

  // Without the report's inventory the same objects are found from the listed extensions alone.
  TBrowserExtensions listedOnly(list, machine, {THomeChoice{}, root.Path(), false});
  TRecordingSink second;
  RunAll(listedOnly, second);
  std::vector<std::string> again;
  for (const TFoundObject& o : second.Objects)
    again.push_back(o.Kind + " " + o.Name + " " + o.Location);
  EXPECT_EQ(again, found);
  EXPECT_EQ(second.Objects[1].Details, coupons.Details);
  // With the inventory off, only the three listed extensions found in profiles remain: Coupons,
  // Brave's copy of Listed and the Firefox helper.
  EXPECT_EQ(listedOnly.Installed().size(), 3u);
}

TEST(BrowserExtensions, ADamagedPreferencesFileIsOneLogLineAndTheRestIsStillFound) {
  TTempFolder home, root;
  const std::string chromium = home / ".config/chromium";
  test::WriteChromiumProfile(chromium + "/Default", {{Listed, R"({"name":"Coupons"})"}});
  fs::create_directories(chromium + "/Profile 1");
  // This Preferences file ends partway through a key, so parsing it fails. The failure becomes the
  // single warning, and the Default profile is still searched.
  WriteText(chromium + "/Profile 1/Preferences", "{\"extensions\":{\"settings\":{\"" + Listed);
  test::TFakeMachine machine = test::HomeMachine(home.Path());
  const TExtensionList list = TestList();
  TBrowserExtensions kind(list, machine, {THomeChoice{}, root.Path()});
  TRecordingSink sink;
  RunAll(kind, sink);
  ASSERT_EQ(sink.Objects.size(), 1u);
  EXPECT_EQ(sink.Objects[0].Name, "Coupons");
  ASSERT_EQ(sink.Warnings.size(), 1u);
  EXPECT_EQ(sink.Warnings[0], "Skipped " + chromium + "/Profile 1/Preferences: not valid JSON");
}

TEST(BrowserExtensions, EveryLoginsHomeOnlyWhenAskedFor) {
  TTempFolder home, other, root;
  test::WriteChromiumProfile(other / ".config/chromium/Default", {{Listed, R"({"name":"X"})"}});
  // Adds a second login whose home is `other`; it is read only when THomeChoice's first field is
  // true.
  const std::string passwd =
      root.Write("passwd", "zoe:x:1003:1003::" + other.Path() + ":/bin/bash\n");
  test::TFakeMachine machine = test::HomeMachine(home.Path());
  const TExtensionList list = TestList();
  for (bool every : {false, true}) {
    TBrowserExtensions kind(list, machine, {THomeChoice{every, passwd}, root.Path()});
    TRecordingSink sink;
    RunAll(kind, sink);
    // Only the other login's Chromium profile holds a listed extension and the machine's own home
    // is empty, so exactly one object is found when every home is searched and none otherwise.
    EXPECT_EQ(sink.Objects.size(), every ? 1u : 0u);
  }
}

TEST(BrowserExtensions, AWindowsInstallationsProfilesThroughTheirOwnFolders) {
  // The upper-cased ID is written as a registry key name further down.
  std::string listedInCapitals = Listed;
  for (char& c : listedInCapitals) c = static_cast<char>(std::toupper(c));
  test::TTargetTree tree;
  tree.Software(true, {{"S-1-5-21-1-1001", "C:\\Users\\ann"}}, [](test::THiveBuilder& hive) {
    // A forcelist entry may carry an update URL after ';'; only the part before it is compared
    // with the list.
    hive.SetString("Policies\\Google\\Chrome\\ExtensionInstallForcelist", "1",
                   Listed + ";https://clients2.google.com/service/update2/crx");
    hive.SetString("Policies\\Google\\Chrome\\ExtensionInstallForcelist", "2", Harmless);
    // An external install of the 32-bit view, one of a key without its values, a harmless one.
    hive.SetString("WOW6432Node\\Google\\Chrome\\Extensions\\" + Listed, "update_url",
                   "https://clients2.google.com/service/update2/crx");
    // This key has no path or update_url value, so it yields nothing, and the expected list has no
    // machine-wide Edge entry.
    hive.SetString("Microsoft\\Edge\\Extensions\\" + ForcedOnly, "other", "x");
    // Harmless is not listed, so this external install is not found.
    hive.SetString("Google\\Chrome\\Extensions\\" + Harmless, "path", "C:\\h.crx");
  });
  tree.NtUser("Users/ann", [&](test::THiveBuilder& hive) {
    // A normal_installed mode in ExtensionSettings still counts as a policy install of ForcedOnly.
    hive.SetString("Software\\Policies\\Microsoft\\Edge", "ExtensionSettings",
                   "{\"" + ForcedOnly + "\":{\"installation_mode\":\"normal_installed\"}}");
    // This value cannot be parsed and gives the one expected warning; the Install values beside it
    // are still read.
    hive.SetString("Software\\Policies\\Mozilla\\Firefox", "ExtensionSettings", "{broken");
    // The listed ID is taken from the file name in the URL. The second entry's ok@example is
    // unlisted and gives no object.
    hive.SetString("Software\\Policies\\Mozilla\\Firefox\\Extensions\\Install", "1",
                   "https://addons.example/files/helper@evil.example.xpi?src=ad");
    hive.SetString("Software\\Policies\\Mozilla\\Firefox\\Extensions\\Install", "2",
                   "C:\\Addons\\ok@example.xpi");
    hive.SetString("Software\\Microsoft\\Edge\\Extensions\\" + ForcedOnly, "path", "C:\\f.crx");
    // Registry names are matched without regard to case: a key of the ID in capitals counts.
    hive.SetString("Software\\Google\\Chrome\\Extensions\\" + listedInCapitals, "path",
                   "C:\\l.crx");
  });
  const std::string userData = tree / "Users/ann/AppData/Local/Google/Chrome/User Data";
  test::WriteChromiumProfile(
      userData + "/Default",
      {{Listed, R"({"name":"Coupons","version":"5"})"}, {Harmless, R"({"name":"Notes"})"}});
  // Local State names the profile "Ann", yet the location below still shows the folder name
  // Default.
  WriteText(userData + "/Local State", R"({"profile":{"info_cache":{"Default":{"name":"Ann"}}}})");
  test::WriteFirefoxProfile(tree / "Users/ann/AppData/Roaming/Mozilla/Firefox", "Profiles/p.def",
                            {R"({"id":"helper@evil.example","type":"extension",
                                 "location":"app-profile"})"});
  std::unique_ptr<TTarget> target = TTarget::OpenWindows(tree.Path());
  const TExtensionList list = TestList();
  TBrowserExtensions kind(list, *target, {THomeChoice{}, "/", true});
  TRecordingSink sink;
  RunAll(kind, sink);
  std::vector<std::string> found;
  for (const TFoundObject& o : sink.Objects) found.push_back(o.Kind + " " + o.Location);
  // Machine policies come first, then those of ann's hive, then the profiles. Each HKCU location
  // ends with the login in parentheses, and a key keeps its stored capitals while the ID shown is
  // the list's.
  EXPECT_EQ(found,
            (std::vector<std::string>{
                "policy Google Chrome ExtensionInstallForcelist " + Listed +
                    ": HKLM\\SOFTWARE\\Policies\\Google\\Chrome\\ExtensionInstallForcelist",
                "policy Google Chrome external install " + Listed +
                    ": HKLM\\SOFTWARE\\WOW6432Node\\Google\\Chrome\\Extensions\\" + Listed,
                "policy Microsoft Edge ExtensionSettings " + ForcedOnly +
                    ": HKCU\\Software\\Policies\\Microsoft\\Edge (ann)",
                "policy Firefox Extensions Install helper@evil.example: "
                "HKCU\\Software\\Policies\\Mozilla\\Firefox\\Extensions\\Install (ann)",
                "policy Google Chrome external install " + Listed +
                    ": HKCU\\Software\\Google\\Chrome\\Extensions\\" + listedInCapitals + " (ann)",
                "policy Microsoft Edge external install " + ForcedOnly +
                    ": HKCU\\Software\\Microsoft\\Edge\\Extensions\\" + ForcedOnly + " (ann)",
                "extension Google Chrome, Default: " + userData + "/Default/Extensions/" + Listed,
                "extension Firefox, p.def: " +
                    (tree / "Users/ann/AppData/Roaming/Mozilla/Firefox/Profiles/p.def") +
                    " (helper@evil.example)"}));
  // A registry policy has no file path.
  EXPECT_EQ(sink.Objects[0].Path, "");
  // The Chrome profile extension is owned by ann, whose profile folder holds it.
  EXPECT_EQ(sink.Objects[6].Profiles, std::vector<std::string>{"ann"});
  EXPECT_EQ(
      sink.Warnings,
      std::vector<std::string>{
          "Skipped HKCU\\Software\\Policies\\Mozilla\\Firefox\\ExtensionSettings: not valid JSON"});
  // The inventory has Listed and Harmless from Chrome Default plus the one Firefox add-on.
  EXPECT_EQ(kind.Installed().size(), 3u);
}

}  // namespace
}  // namespace grendix
