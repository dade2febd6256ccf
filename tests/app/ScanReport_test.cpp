/*
 * Tests that TScanReport gathers the program, start time, database, target machine and found
 * objects through its setters and renders them as one JSON document through Text(), and that Write
 * puts that text into a file or onto a stream. Outcomes come from CleanObject run in a
 * TScanSession over fake services, with a fake remover that refuses chosen paths. The report
 * therefore shows a removed object, a refused one and one never cleaned. A second test covers
 * browser extensions, which the clean leaves in place and the report also lists in an inventory of
 * their own.
 */
#include "app/ScanReport.h"

#include "ScanFakes.h"
#include "core/Errors.h"
#include "scan/ScanSession.h"
#include "support/TempFolder.h"
#include "targets/Target.h"
#include "targets/TargetTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The clean's outcomes reach the report through the found objects; objects the clean did not
// take keep a null outcome.
TEST(ScanReport, HoldsTheRunTheTargetAndEachObjectsOutcome) {
  test::TTargetTree tree;
  tree.Folders(
      {"Windows", "Users/ann/AppData/Roaming/Bar", "Program Files/Foo", "Program Files/Kept"});
  tree.Write("Users/ann/NTUSER.DAT", "");
  // The tree has no SOFTWARE hive, so the target uses the standard layout and records a warning,
  // which the check on "warnings" relies on.
  std::unique_ptr<TTarget> target = TTarget::OpenWindows(tree.Path());

  TScanReport report;
  report.SetProgram("grendix-scan", "1.2");
  report.SetStarted("2026-12-14T03:30:00Z");
  // An empty file name with size 0 comes out as a null "file" field rather than an empty string.
  report.SetDatabase("27.8.2014", "", 0);
  report.SetMachine(*target);
  const std::string bar = tree / "Users/ann/AppData/Roaming/Bar";
  const std::string foo = tree / "Program Files/Foo";
  const std::string kept = tree / "Program Files/Kept";
  // Kept is set in the report but never passed to CleanObject, so it shows the null outcome.
  std::vector<TFoundObject> objects = {
      {"folder", "Bar", "%%af%%\\bar", "c:\\users\\ann\\appdata\\roaming\\bar", bar, bar, {"ann"}},
      {"folder", "Foo", "[programfiles32root]\\foo", "c:\\program files\\foo", foo, foo, {"ann"}},
      {"folder", "Kept", "[programfiles32root]\\kept", "c:\\program files\\kept", kept, kept, {}}};
  test::TFakeRemover remover;
  // The fake remover refuses Foo, so its clean fails with a reason and gets no quarantine id.
  remover.refuse = {foo};
  test::TFakeServices fake;
  std::unique_ptr<TMachine> machine = fake.services.OpenMachine();
  TTextList log;
  TScanObserver nobody;
  TScanSession session(*machine, fake.services.Texts, log, nobody);
  EXPECT_TRUE(CleanObject(objects[0], remover, session).Removed);
  EXPECT_FALSE(CleanObject(objects[1], remover, session).Removed);
  // The outcomes are read from the objects at this point, so this call must follow the cleans.
  report.SetObjects(objects);

  json doc = json::parse(report.Text());
  EXPECT_EQ(doc["program"], json({{"name", "grendix-scan"}, {"version", "1.2"}}));
  EXPECT_EQ(doc["started"], "2026-12-14T03:30:00Z");
  EXPECT_TRUE(doc["database"]["file"].is_null());
  EXPECT_EQ(doc["target"]["kind"], "windows");
  EXPECT_EQ(doc["target"]["path"], tree.Path());
  EXPECT_FALSE(doc["target"]["warnings"].empty());  // no SOFTWARE hive: the standard layout
  ASSERT_EQ(doc["profiles"].size(), 1u);
  EXPECT_EQ(doc["profiles"][0]["folder"], "C:\\Users\\ann");
  const json& folders = doc["profiles"][0]["views"][0]["folders"];
  EXPECT_EQ(folders["appdatafolder"], json({{"value", "C:\\Users\\ann\\AppData\\Roaming"},
                                            {"path", tree / "Users/ann/AppData/Roaming"}}));
  EXPECT_EQ(folders["programfiles32root"]["path"], tree / "Program Files");
  EXPECT_TRUE(folders.contains("root"));
  EXPECT_FALSE(folders.contains("user"));  // a name, not a folder
  EXPECT_FALSE(folders.contains("af"));    // short names stand for the long ones

  // One entry per object set, whether or not it was cleaned.
  ASSERT_EQ(doc["found"], 3);
  EXPECT_EQ(doc["objects"][0]["template"], "%%af%%\\bar");
  EXPECT_EQ(doc["objects"][0]["profiles"], json({"ann"}));
  EXPECT_EQ(doc["objects"][0]["outcome"], json({{"removed", true}, {"reason", ""}}));
  EXPECT_EQ(doc["objects"][1]["outcome"],
            json({{"removed", false}, {"reason", "protected folder"}}));
  // Kept never went through CleanObject, so its outcome is null rather than a refusal.
  EXPECT_TRUE(doc["objects"][2]["outcome"].is_null());
  // The quarantine entry that took an object, so a script can restore exactly that one.
  EXPECT_EQ(doc["objects"][0]["quarantine_id"], "entry-1");
  EXPECT_TRUE(doc["objects"][1]["quarantine_id"].is_null());
  EXPECT_TRUE(doc["objects"][2]["quarantine_id"].is_null());
}

// An extension is an object like any other, with its kind; the inventory lists every extension,
// and the clean leaves extensions alone for now, saying why.
TEST(ScanReport, ExtensionsCarryTheirKindAndEveryExtensionIsListed) {
  // The trailing list becomes the object's "details" in the report.
  TFoundObject extension{"extension",
                         "Coupons",
                         "kkkk",
                         "kkkk",
                         "Chromium, Default: /h/ext",
                         "/h/ext",
                         {},
                         {"Browser: Chromium", "Takes over: new-tab page"}};
  test::TFakeRemover remover;
  test::TFakeServices fake;
  std::unique_ptr<TMachine> machine = fake.services.OpenMachine();
  TTextList log;
  TScanObserver nobody;
  TScanSession session(*machine, fake.services.Texts, log, nobody);
  // The clean refuses the extension without handing it to the remover, as the empty removed list
  // confirms.
  EXPECT_FALSE(CleanObject(extension, remover, session).Removed);
  EXPECT_TRUE(remover.removed.empty());

  TScanReport report;
  report.SetObjects({extension});
  TInstalledExtension listed{"Chromium", "Default", "",      "kkkk",   "Coupons",
                             "5.0",      true,      "store", "/h/ext", {}};
  TInstalledExtension other{"Firefox", "x.default", "ann",      "ok@example", "Fine",
                            "1",       false,       "external", "",           {}};
  // The inventory holds every installed extension, including one the scan did not find as an
  // object.
  report.SetExtensions({listed, other});
  const json doc = json::parse(report.Text());
  EXPECT_EQ(doc["objects"][0]["kind"], "extension");
  EXPECT_EQ(doc["objects"][0]["details"], json({"Browser: Chromium", "Takes over: new-tab page"}));
  EXPECT_EQ(doc["objects"][0]["outcome"]["removed"], false);
  // An empty user is left out of the record, while an empty path becomes null.
  EXPECT_EQ(doc["extensions"],
            json::parse(R"([{"browser":"Chromium","profile":"Default","id":"kkkk",
                             "name":"Coupons","version":"5.0","enabled":true,
                             "installed_from":"store","path":"/h/ext"},
                            {"browser":"Firefox","profile":"x.default","user":"ann",
                             "id":"ok@example","name":"Fine","version":"1","enabled":false,
                             "installed_from":"external","path":null}])"));
}

TEST(ScanReport, IsWrittenWholeOrNotAtAll) {
  TScanReport report;
  // A name read from a folder need not be UTF-8; the report stays valid JSON.
  report.SetObjects({{"folder", "Bad \xff name", "t", "x", "/x", "/x", {}}});
  json doc = json::parse(report.Text());
  // The bad byte is replaced in the output rather than rejected, so parsing succeeds.
  EXPECT_EQ(doc["objects"][0]["name"], "Bad \xef\xbf\xbd name");

  test::TTempFolder folder;
  const std::string file = folder.Write("report.json", "old");
  report.Write(file, stdout);
  EXPECT_EQ(test::ReadFile(file), report.Text());
  // A missing parent folder is not created: the write throws EFCreateError and leaves no folder
  // behind.
  EXPECT_THROW(report.Write(folder / "absent/report.json", stdout), EFCreateError);
  EXPECT_FALSE(fs::exists(folder / "absent"));

  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  // The name "-" sends the text to the given stream instead of a file.
  report.Write("-", out);
  std::rewind(out);
  // One byte more than expected is requested, so any extra output shows up as a mismatch instead
  // of being cut off.
  std::string written(report.Text().size() + 1, '\0');
  written.resize(std::fread(written.data(), 1, written.size(), out));
  std::fclose(out);
  EXPECT_EQ(written, report.Text());
}

}  // namespace
}  // namespace grendix
