// What a profile has installed, from Chromium's Preferences and Secure Preferences with the
// manifests, and from Firefox's extensions.json; damaged and huge files are skipped with one
// warning.
#include "browsers/InstalledExtension.h"
#include "browsers/BrowserFixture.h"
#include "browsers/JsonFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace grendix {
namespace {

using test::TTempFolder;
using test::WriteText;

// Tests how installed extensions are read from profile folders built on disk. ChromiumExtensions
// merges entries from Preferences and Secure Preferences with each extension's manifest,
// FirefoxExtensions reads extensions.json, and both rely on ReadJsonFile and JsonMember, which
// keep only the needed member and turn a damaged, missing or oversized file into at most one
// warning. Each test writes a profile into a TTempFolder, calls a reader with a warnings vector
// and compares compact rows built by Row. The five IDs are 32 repeated letters so that the first
// character of each row tells them apart.
const std::string IdA(32, 'a'), IdB(32, 'b'), IdC(32, 'c'), IdD(32, 'd'), IdE(32, 'e');

// Only the family chooses the browser name; the other fields are fixed test values, with the given
// folder as the path.
TBrowserProfile Profile(const std::string& path, TBrowserFamily family = bfChromium) {
  return {family == bfChromium ? "Chromium" : "Firefox", family, "", "Default", "Default", path};
}

// Row keeps the ID's first letter, then the name, version, on or off, origin, and each override
// prefixed with '+'; an empty name or version leaves two spaces in a row, as in the expected row
// for IdD.
std::string Row(const TInstalledExtension& e) {
  std::string overrides;
  for (const std::string& o : e.Overrides) overrides += "+" + o;
  return e.Id.substr(0, 1) + " " + e.Name + " " + e.Version + " " + (e.Enabled ? "on" : "off") +
         " " + e.InstalledFrom + overrides;
}

TEST(ChromiumExtensions, ReadsBothPreferenceFilesAndTheManifests) {
  TTempFolder root;
  const std::string profile = root / "Default";
  // Each tuple gives an ID, its manifest, extra members for its Preferences entry and, for IdA, a
  // version folder and its en messages; IdC and IdD get no manifest.
  test::WriteChromiumProfile(
      profile, {{IdA,
                 R"({"name":"__MSG_extName__","version":"3.1","default_locale":"en",
            "chrome_settings_overrides":{"search_provider":{},"homepage":"x"},
            "chrome_url_overrides":{"newtab":"tab.html"}})",
                 ",\"state\":1", "3.1_0", R"({"EXTNAME":{"message":"Search Helper"}})"},
                {IdB, R"({"name":"Notes","version":"2"})", ",\"disable_reasons\":[1]"},
                {IdC, "", ",\"location\":5"},           // the browser's own: left out
                {IdD, "", ",\"disable_reasons\":0"}});  // no folder: named by its ID
  // Secure Preferences holds a policy install the plain file does not name.
  WriteText(profile + "/Secure Preferences", "{\"extensions\":{\"settings\":{\"" + IdE +
                                                 "\":{\"location\":9,\"path\":\"" + IdE +
                                                 "/1_0\"}}}}");
  // IdE's manifest sits at the relative path its Secure Preferences entry names, so its name and
  // version come from there.
  WriteText(profile + "/Extensions/" + IdE + "/1_0/manifest.json",
            R"({"name":"Managed","version":"1"})");
  std::vector<std::string> warnings;
  const auto extensions = ChromiumExtensions(Profile(profile), {}, warnings);
  std::vector<std::string> rows;
  for (const auto& e : extensions) rows.push_back(Row(e));
  // IdA's placeholder resolves in its default locale although the message key differs in case, and
  // its override members become three labels; the disable_reasons list turns IdB off while a zero
  // leaves IdD on, IdC is absent, and IdE comes only from Secure Preferences as a policy install.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "a Search Helper 3.1 on store+home page+search engine+new-tab page",
                      "b Notes 2 off store", "d " + IdD + "  on store", "e Managed 1 on policy"}));
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(extensions.size(), 4u);
  // Path is the extension's folder, not its version folder; extensions[2] is IdD, which has no
  // folder, so its Path stays empty.
  EXPECT_EQ(extensions[0].Path, profile + "/Extensions/" + IdA);
  EXPECT_EQ(extensions[2].Path, "");
}

TEST(ChromiumExtensions, ADamagedFileGivesOneWarningAndTheOtherFileStillCounts) {
  TTempFolder root;
  const std::string profile = root / "Default";
  test::WriteChromiumProfile(profile, {{IdA, R"({"name":"Kept","version":"1"})"}});
  // Cut-off text, two raw bytes, an unclosed array and an empty file each cost one warning naming
  // Secure Preferences, while the plain Preferences still yields Kept.
  for (const char* damaged : {"{\"extensions\":{\"settings\":{", "\xff\xfe", "[1,2", ""}) {
    SCOPED_TRACE(damaged);
    WriteText(profile + "/Secure Preferences", damaged);
    std::vector<std::string> warnings;
    const auto extensions = ChromiumExtensions(Profile(profile), {}, warnings);
    ASSERT_EQ(extensions.size(), 1u);
    EXPECT_EQ(extensions[0].Name, "Kept");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(profile + "/Secure Preferences"), std::string::npos);
  }
  // Members of the wrong type are passed over without a word.
  WriteText(profile + "/Secure Preferences",
            R"({"extensions":{"settings":{"x":3,"y":{"location":"one","path":7}}}})");
  std::vector<std::string> warnings;
  // Two extensions come out, though Preferences names only Kept, so the wrong-typed members of
  // Secure Preferences do not make the file be skipped.
  EXPECT_EQ(ChromiumExtensions(Profile(profile), {}, warnings).size(), 2u);
  EXPECT_TRUE(warnings.empty());
}

TEST(ReadJsonFile, AFileOverTheBoundIsSkippedWithOneWarning) {
  TTempFolder root;
  // The file is 1 + 2000 + 2 = 2003 bytes, so a bound of 1000 refuses it with a "larger than"
  // warning and 4000 reads it with no warning.
  const std::string file = root.Write("big.json", "[" + std::string(2000, ' ') + "1]");
  std::vector<std::string> warnings;
  EXPECT_FALSE(ReadJsonFile(file, warnings, 1000));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("larger than"), std::string::npos);
  EXPECT_TRUE(ReadJsonFile(file, warnings, 4000));
  EXPECT_FALSE(ReadJsonFile(root / "missing.json", warnings));
  // A missing file returns nothing and adds no warning, so the count stays at the one from the
  // size bound.
  EXPECT_EQ(warnings.size(), 1u);
}

TEST(JsonMember, StepsOverTheRestButNoticesDamageAnywhere) {
  // Nesting deeper than the fast reader goes: the full parse takes over and keeps the member.
  const std::string deep = "{\"deep\":" + std::string(2000, '[') + std::string(2000, ']') +
                           R"(,"extensions":{"settings":{"id":{}}}})";
  // Passed as a case's Entry filter; cases that leave Entry empty keep every entry, as the id in
  // the first case shows.
  const auto onlyB = [](const std::string& id) { return id == "b"; };
  struct TCase {
    std::string Text;
    const char* Expected;  // nullptr: no JSON
    std::function<bool(const std::string&)> Entry = {};
  } cases[] = {
      {R"( {"a":[1,{"extensions":2}],"b":"x\"}{","extensions":{"settings":{"id":{"k":"}"}}} , "c":null} )",
       R"({"extensions":{"settings":{"id":{"k":"}"}}}})"},
      {R"({"ext\u0065nsions":{"settings":{"id":{"p":1},"number":3}}})",
       R"({"extensions":{"settings":{"id":{"p":1}}}})"},
      {R"({"extensions":{"settings":{"a":{},"b":{"x":1}}}})",
       R"({"extensions":{"settings":{"b":{"x":1}}}})", onlyB},
      {R"({"extensions":7,"a":1})", "{}"},
      {"{}", "{}"},
      {deep, R"({"extensions":{"settings":{"id":{}}}})"},
      {R"({"extensions":{"settings":{}}, "b":[1,2)", nullptr},  // cut after the member
      {R"({"extensions":{}} trailing)", nullptr},
      {R"({"extensions":"unterminated)", nullptr},
      {R"({"a" 1,"extensions":{}})", nullptr},
      {R"({"extensions":{"settings":{"id":{"p":tru}}}})", nullptr},  // the kept entry is parsed
      {"", nullptr},
  };
  // JsonMember keeps only the top-level path member in a fresh object: in the first case, the
  // extensions inside array a is not taken, and the string holding a quote and braces does not
  // throw the scan off. An escaped key still matches, entries that are no object, such as number,
  // are dropped, and a member of the wrong type gives an empty object rather than no result.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, 80));
    const std::optional<nlohmann::json> kept =
        JsonMember(c.Text, {"extensions", "settings"}, c.Entry);
    if (!c.Expected) {
      // kept->dump() runs only when the expectation fails, and that is exactly when kept holds a
      // value.
      EXPECT_FALSE(kept) << kept->dump();
      continue;
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, nlohmann::json::parse(c.Expected));
  }
  // Valid JSON that is no object is no damage.
  EXPECT_TRUE(JsonMember(R"([{"extensions":1}])", {"extensions", "settings"}));
}

TEST(ReadJsonMember, KeepsOnlyTheNamedMembers) {
  TTempFolder root;
  const std::string file = root.Write(
      "Preferences",
      R"({"a":{"settings":{"x":1}},"extensions":{"other":[1],"settings":{"id":{"path":"p"}}}})");
  std::vector<std::string> warnings;
  // The unrelated a member and extensions' other member are both dropped from the result.
  const auto kept = ReadJsonMember(file, {"extensions", "settings"}, warnings);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, nlohmann::json::parse(R"({"extensions":{"settings":{"id":{"path":"p"}}}})"));
  EXPECT_TRUE(warnings.empty());
  // Cut after the member: the file is damaged, and says so once.
  root.Write("Preferences", R"({"extensions":{"settings":{}},"profile":{"name":)");
  // The member was complete before the cut, yet the whole file is refused, so damage after the
  // member still counts.
  EXPECT_FALSE(ReadJsonMember(file, {"extensions", "settings"}, warnings));
  EXPECT_EQ(warnings.size(), 1u);
}

TEST(ManifestName, MessagesAreLookedUpWithoutCaseInTheDefaultLocale) {
  TTempFolder root;
  WriteText(root / "_locales/de/messages.json", R"({"app_name":{"message":"Suche"}})");
  WriteText(root / "_locales/en/messages.json", R"({"App_Name":{"message":"Search"}})");
  struct TCase {
    const char* Manifest;
    const char* Expected;
  } cases[] = {
      {R"({"name":"__MSG_app_name__","default_locale":"de"})", "Suche"},
      {R"({"name":"__MSG_APP_NAME__"})", "Search"},  // no default locale: en
      {R"({"name":"__MSG_missing__"})", ""},
      {R"({"name":"__MSG_app_name__","default_locale":"../../x"})", "Search"},
      {R"({"name":"Plain"})", "Plain"},
      {R"({"name":7})", ""},
  };
  // Keys are compared without case in the default_locale folder, and en is used when none is
  // named; a locale that climbs out with ../ also falls back to en. An unknown key or a non-string
  // name gives the empty string, and a plain name comes back as it is.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Manifest);
    std::vector<std::string> warnings;
    EXPECT_EQ(ManifestName(nlohmann::json::parse(c.Manifest), root.Path(), warnings), c.Expected);
  }
}

TEST(FirefoxExtensions, ExtensionsOnlyWithTheirStateAndOrigin) {
  TTempFolder root;
  const std::string profile = test::WriteFirefoxProfile(
      root / "ff", "p.default",
      {R"({"id":"helper@evil.example","type":"extension","version":"1.2","active":true,
           "location":"app-profile","defaultLocale":{"name":"Helper"}})",
       R"({"id":"{0b1c}","type":"extension","version":"4","active":false,"foreignInstall":true,
           "location":"app-profile","defaultLocale":{"name":"Sideloaded"}})",
       R"({"id":"dark@mozilla.org","type":"theme","location":"app-builtin"})",
       R"({"id":"screenshots@mozilla.org","type":"extension","location":"app-system-defaults"})",
       R"({"id":"dev@me","type":"extension","location":"app-temporary","path":"/nowhere/dev"})",
       R"({"type":"extension"})"});
  WriteText(profile + "/extensions/helper@evil.example.xpi", "PK");
  std::vector<std::string> warnings;
  // Only extensions at accepted locations show up: the theme, the system-defaults entry and the
  // entry without an id are left out.
  const auto extensions = FirefoxExtensions(
      Profile(profile, bfFirefox), [](const std::string&) { return std::nullopt; }, warnings);
  std::vector<std::string> rows;
  for (const auto& e : extensions) rows.push_back(e.Id + " " + Row(e));
  // active false gives off, foreignInstall gives external, and app-temporary gives unpacked with
  // the ID standing in for the missing name.
  EXPECT_EQ(rows, (std::vector<std::string>{"helper@evil.example h Helper 1.2 on store",
                                            "{0b1c} { Sideloaded 4 off external",
                                            "dev@me d dev@me  on unpacked"}));
  // The Path of the first entry is the .xpi written above, found under the profile's extensions
  // folder by its ID.
  EXPECT_EQ(extensions[0].Path, profile + "/extensions/helper@evil.example.xpi");
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace grendix
