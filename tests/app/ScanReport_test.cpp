#include "app/ScanReport.h"

#include "ScanFakes.h"
#include "app/ReportingRemover.h"
#include "core/Errors.h"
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

// The clean's outcomes reach the report through the remover that wraps the real one; objects
// the clean did not take keep a null outcome.
TEST(ScanReport, HoldsTheRunTheTargetAndEachObjectsOutcome) {
  test::TTargetTree tree;
  tree.Folders({"Users/ann/AppData/Roaming/Bar", "Program Files/Foo", "Program Files/Kept"});
  tree.Write("Users/ann/NTUSER.DAT", "");
  std::unique_ptr<TTarget> target = TTarget::OpenWindows(tree.Path());

  TScanReport report;
  report.SetProgram("grendix-scan", "1.2");
  report.SetDatabase("27.8.2014", "", 0);
  report.SetTarget(*target);
  const std::string bar = tree / "Users/ann/AppData/Roaming/Bar";
  const std::string foo = tree / "Program Files/Foo";
  const std::string kept = tree / "Program Files/Kept";
  report.AddObject("Bar", "%%af%%\\bar", {bar, "c:\\users\\ann\\appdata\\roaming\\bar", {"ann"}},
                   bar);
  report.AddObject("Foo", "[programfiles32root]\\foo", {foo, "c:\\program files\\foo", {"ann"}},
                   foo);
  report.AddObject("Kept", "[programfiles32root]\\kept", {kept, "c:\\program files\\kept", {}},
                   kept);
  test::TFakeRemover inner;
  inner.refuse = {foo};
  TReportingRemover remover(inner, report);
  EXPECT_TRUE(remover.Remove(bar, "Bar").Removed);
  EXPECT_FALSE(remover.Remove(foo, "Foo").Removed);

  json doc = json::parse(report.Text());
  EXPECT_EQ(doc["program"], json({{"name", "grendix-scan"}, {"version", "1.2"}}));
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

  ASSERT_EQ(doc["found"], 3);
  EXPECT_EQ(doc["objects"][0]["template"], "%%af%%\\bar");
  EXPECT_EQ(doc["objects"][0]["profiles"], json({"ann"}));
  EXPECT_EQ(doc["objects"][0]["outcome"], json({{"removed", true}, {"reason", ""}}));
  EXPECT_EQ(doc["objects"][1]["outcome"],
            json({{"removed", false}, {"reason", "protected folder"}}));
  EXPECT_TRUE(doc["objects"][2]["outcome"].is_null());
}

TEST(ScanReport, IsWrittenWholeOrNotAtAll) {
  TScanReport report;
  // A name read from a folder need not be UTF-8; the report stays valid JSON.
  report.AddObject("Bad \xff name", "t", {"/x", "x", {}}, "/x");
  json doc = json::parse(report.Text());
  EXPECT_EQ(doc["objects"][0]["name"], "Bad \xef\xbf\xbd name");

  test::TTempFolder folder;
  const std::string file = folder.Write("report.json", "old");
  report.Write(file, stdout);
  EXPECT_EQ(test::ReadFile(file), report.Text());
  EXPECT_THROW(report.Write(folder / "absent/report.json", stdout), EFCreateError);
  EXPECT_FALSE(fs::exists(folder / "absent"));

  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  report.Write("-", out);
  std::rewind(out);
  std::string written(report.Text().size() + 1, '\0');
  written.resize(std::fread(written.data(), 1, written.size(), out));
  std::fclose(out);
  EXPECT_EQ(written, report.Text());
}

}  // namespace
}  // namespace grendix
