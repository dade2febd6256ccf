// grendix-scan on a home with browser profiles: a listed extension is found and reported with
// its kind, the others only in the report's list of every extension.
#include "browsers/BrowserFixture.h"
#include "support/HomeShell.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <cstdlib>
#include <set>
#include <string>

namespace grendix {
namespace {

using test::TTempFolder;
// The directory of the built programs, given to the compiler at build time.
const std::string Bin = GRENDIX_BIN_DIR;

TEST(BrowserScan, FindsTheListedExtensionAndNotTheOther) {
  TTempFolder home;
  // Two made-up 32-character extension ids, one all 'k' and one all 'h'; only the first goes into
  // the list.
  const std::string listed(32, 'k'), harmless(32, 'h');
  // The listed extension's name is a message placeholder resolved from its locale file to "Coupon
  // Tab", and it overrides the search provider. The harmless one carries disable_reasons, which is
  // why the report later shows it "off".
  test::WriteChromiumProfile(
      home / ".config/chromium/Default",
      {{listed, R"({"name":"__MSG_name__","version":"5.0","default_locale":"en",
                    "chrome_settings_overrides":{"search_provider":{"name":"x"}}})",
        "", "5.0_0", R"({"name":{"message":"Coupon Tab"}})"},
       {harmless, R"({"name":"Notes","version":"1.0"})", ",\"disable_reasons\":[1]"}});
  home.Write("list.txt", listed + "=chrome;Coupons;adware;test\n");
  // grendix-db packs the text list into the list.dat file that grendix-scan reads; packing must
  // succeed with status 0.
  ASSERT_EQ(test::ShellInHome(home, "'" + Bin + "/grendix-db' pack --extensions list.txt list.dat"),
            0);

  // Standard output, standard error and the JSON report each go to their own file in the home so
  // each can be checked on its own.
  const int code = test::ShellInHome(home, "'" + Bin + "/grendix-scan' --db '" + Bin +
                                               "/tbdb.dat' --extensions list.dat --json report.json"
                                               " > out.txt 2> err.txt");
  // Status 1 is expected here, with an object found; on any other status the test prints stderr.
  EXPECT_EQ(code, 1) << test::ReadFile(home / "err.txt");
  const std::string out = test::ReadFile(home / "out.txt");
  const std::string folder = home / (".config/chromium/Default/Extensions/" + listed);
  EXPECT_NE(out.find("Object found -> Chromium, Default: " + folder), std::string::npos) << out;
  // The harmless extension is not listed, so its id appears nowhere on standard output.
  EXPECT_EQ(out.find(harmless), std::string::npos) << out;

  const nlohmann::json report = nlohmann::json::parse(test::ReadFile(home / "report.json"));
  ASSERT_EQ(report["objects"].size(), 1u);
  const nlohmann::json& object = report["objects"][0];
  EXPECT_EQ(object["kind"], "extension");
  EXPECT_EQ(object["name"], "Coupon Tab");
  EXPECT_EQ(object["template"], listed);
  EXPECT_EQ(object["path"], folder);
  // The search-provider override shows up in the object's details as a takeover of the search
  // engine.
  EXPECT_NE(object["details"].dump().find("Takes over: search engine"), std::string::npos);

  std::set<std::string> rows;
  // Only Chromium rows under the temporary home are kept, so extensions from the real browsers of
  // the machine running the test do not count.
  for (const nlohmann::json& e : report["extensions"])
    if (e["browser"] == "Chromium" && e["path"].get<std::string>().starts_with(home.Path()))
      rows.insert(e["id"].get<std::string>() + " " + e["name"].get<std::string>() + " " +
                  e["version"].get<std::string>() + " " + (e["enabled"] ? "on" : "off") + " " +
                  e["installed_from"].get<std::string>());
  EXPECT_EQ(rows, (std::set<std::string>{listed + " Coupon Tab 5.0 on store",
                                         harmless + " Notes 1.0 off store"}));

  // A list named on the command line must exist.
  EXPECT_EQ(
      test::ShellInHome(home, "'" + Bin +
                                  "/grendix-scan' --extensions missing.dat --quiet > /dev/null"
                                  " 2> err.txt"),
      2);
  // The missing list gives status 2, and the error message names the file.
  EXPECT_NE(test::ReadFile(home / "err.txt").find("missing.dat"), std::string::npos);
}

}  // namespace
}  // namespace grendix
