/*
 * Checks THiveRegistry against hives built by THiveBuilder. Text values are read as UTF-8, with
 * key and value names matched without regard to case, below a mount name that keys must begin
 * with. The tests also cover listing subkeys, and reading a released hive again only while the
 * file on disk is still the one first opened. A hive that shrinks while open still answers as it
 * did, and files that are not valid hives are refused with EGrendixError. The fixture writes a
 * fresh SOFTWARE hive into each test's own scratch folder.
 */
#include "targets/HiveRegistry.h"

#include "core/Errors.h"
#include "support/TempFolder.h"
#include "targets/HiveBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace grendix {
namespace {

using test::THiveBuilder;
using test::TTempFolder;

// Opening the builder's empty hive with libhivex alone, without THiveRegistry, checks the
// hand-written base block and bin. "ROOT" is the name written into its nk cell. hivex_node_name
// returns a malloc'd string, hence the free.
TEST(EmptyHive, OpensInLibhivexWithARootAndNothingElse) {
  TTempFolder folder;
  std::string path = folder.Write("EMPTY", test::EmptyHiveBytes());
  hive_h* hive = hivex_open(path.c_str(), 0);
  ASSERT_NE(hive, nullptr);
  hive_node_h root = hivex_root(hive);
  ASSERT_NE(root, 0u);
  char* name = hivex_node_name(hive, root);
  EXPECT_STREQ(name, "ROOT");
  free(name);
  EXPECT_EQ(hivex_node_nr_children(hive, root), 0u);
  EXPECT_EQ(hivex_node_nr_values(hive, root), 0u);
  hivex_close(hive);
}

class HiveRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The builder is local, so its libhivex handle closes at the end of SetUp, after Commit has
    // written the keys and values.
    THiveBuilder builder(FPath);
    builder.SetString("Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", "C:\\Program Files");
    builder.SetString("Microsoft\\Windows\\CurrentVersion", "ProgramFilesPath", "%ProgramFiles%",
                      true);
    // An empty value name is the key's default value, which StringValue reads back with the name
    // "".
    builder.SetString("Microsoft\\Windows\\CurrentVersion", "", "the default");
    builder.SetString("Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-1",
                      "ProfileImagePath", "C:\\Users\\Zoë Ångström");
    // A REG_DWORD holding 1 in little-endian order; it is not text, so StringValue yields nullopt
    // for it.
    builder.SetRaw("Microsoft\\Windows\\CurrentVersion", "InstallDate", hive_t_REG_DWORD,
                   std::string("\x01\x00\x00\x00", 4));
    // A type number libhivex has no name for, on text that would read as a string.
    builder.SetRaw("Microsoft\\Windows\\CurrentVersion", "OddType",
                   static_cast<hive_type>(0x01000001), std::string("x\0\0\0", 4));
    // The key is created with no values, so SubKeyStrings lists it with nullopt for the asked
    // value.
    builder.Key("Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-18");
    builder.Commit();
  }

  TTempFolder FFolder;
  // FPath is declared after FFolder, so the folder exists before its path is taken.
  std::string FPath = FFolder / "SOFTWARE";
};

TEST_F(HiveRegistryTest, ReadsTextValuesAsUtf8WithoutRegardToCase) {
  // "Software" is the mount name: every key asked must begin with it, and the last case shows a
  // key without it is not found.
  THiveRegistry hive(FPath, "Software");
  struct TCase {
    std::string Key, Name;
    std::optional<std::string> Value;
  } cases[] = {
      {"Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", "C:\\Program Files"},
      {"SOFTWARE\\microsoft\\WINDOWS\\currentversion", "programfilesdir", "C:\\Program Files"},
      {"Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesPath", "%ProgramFiles%"},
      {"Software\\Microsoft\\Windows\\CurrentVersion", "", "the default"},
      {"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-1",
       "ProfileImagePath", "C:\\Users\\Zo\u00eb \u00c5ngstr\u00f6m"},
      {"Software\\Microsoft\\Windows\\CurrentVersion", "InstallDate", std::nullopt},  // no text
      {"Software\\Microsoft\\Windows\\CurrentVersion", "OddType", std::nullopt},
      {"Software\\Microsoft\\Windows\\CurrentVersion", "Missing", std::nullopt},
      {"Software\\Microsoft\\Nothing", "ProgramFilesDir", std::nullopt},
      {"Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
       std::nullopt},  // not below "Software"
  };
  // The streamed key and name show which case failed.
  for (const TCase& c : cases)
    EXPECT_EQ(hive.StringValue(c.Key, c.Name), c.Value) << c.Key << " / " << c.Name;
}

TEST_F(HiveRegistryTest, ListsSubkeysAndNothingForAMissingKey) {
  THiveRegistry hive(FPath, "Software");
  std::vector<std::string> sids =
      hive.SubKeys("Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList");
  // The subkeys are sorted before comparing, so the test does not depend on the order SubKeys
  // returns.
  std::sort(sids.begin(), sids.end());
  EXPECT_EQ(sids, (std::vector<std::string>{"S-1-5-18", "S-1-5-21-1"}));
  EXPECT_TRUE(hive.SubKeys("Software\\Nowhere").empty());
  std::vector<std::pair<std::string, std::optional<std::string>>> images = hive.SubKeyStrings(
      "software\\microsoft\\windows nt\\currentversion\\profilelist", "profileimagepath");
  std::sort(images.begin(), images.end());
  EXPECT_EQ(images, (std::vector<std::pair<std::string, std::optional<std::string>>>{
                        {"S-1-5-18", std::nullopt},
                        {"S-1-5-21-1", "C:\\Users\\Zo\u00eb \u00c5ngstr\u00f6m"}}));
  EXPECT_TRUE(hive.SubKeyStrings("Software\\Nowhere", "x").empty());
  // With no mount name, keys count from the hive's root, whose only subkey is "Microsoft".
  THiveRegistry unmounted(FPath);
  EXPECT_EQ(unmounted.SubKeys(""), std::vector<std::string>{"Microsoft"});
}

// A released hive is read again at the next look-up, but only if the file is still the one
// first opened: one put in its place (a link out of the target, say) is not read.
TEST_F(HiveRegistryTest, ReadsAReleasedHiveAgainOnlyFromTheSameFile) {
  const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion";
  THiveRegistry hive(FPath, "Software");
  hive.Release();
  EXPECT_EQ(hive.StringValue(key, "ProgramFilesDir"), "C:\\Program Files");
  hive.Release();
  hive.Release();
  // Below "Software\\Microsoft" are "Windows" and "Windows NT", so the look-up works after more
  // than one Release.
  EXPECT_EQ(hive.SubKeys("Software\\Microsoft").size(), 2u);

  {
    // The braces close OTHER's builder before its file is moved.
    THiveBuilder other(FFolder / "OTHER");
    other.SetString("Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", "C:\\Elsewhere");
    other.Commit();
  }
  // The rename puts a different file at FPath while the first is still open.
  std::filesystem::rename(FFolder / "OTHER", FPath);
  EXPECT_EQ(hive.StringValue(key, "ProgramFilesDir"), "C:\\Program Files");  // still open
  hive.Release();
  // After the release, the file at FPath is no longer the one first opened, so every look-up finds
  // nothing.
  EXPECT_EQ(hive.StringValue(key, "ProgramFilesDir"), std::nullopt);
  EXPECT_TRUE(hive.SubKeys("Software").empty());
  EXPECT_TRUE(hive.SubKeyStrings("Software\\Microsoft", "x").empty());
}

// A hive is read whole when it is opened: one cut short or emptied while it is open (Windows
// rewriting it, a disk filling up) still answers as it was, where reading it in place would end
// the scan with SIGBUS.
TEST_F(HiveRegistryTest, AHiveCutShortWhileOpenAnswersAsItWas) {
  THiveRegistry hive(FPath, "Software");
  // The file is emptied while the hive is open, yet both look-ups still answer from the contents
  // read at opening.
  std::filesystem::resize_file(FPath, 0);
  EXPECT_EQ(hive.StringValue("Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir"),
            "C:\\Program Files");
  EXPECT_EQ(hive.SubKeys("Software\\Microsoft").size(), 2u);
}

TEST(HiveRegistry, RefusesWhatIsNoHive) {
  TTempFolder folder;
  std::string good = test::EmptyHiveBytes();
  std::string badSum = good;
  // Flipping one bit of the stored checksum makes it disagree with the base block.
  badSum[0x1FC] ^= 1;
  std::string badBin = good;
  // Byte 4096 starts the "hbin" signature, so this breaks the first bin.
  badBin[4096] = 'x';
  // "truncated" keeps the base block but only 100 of the bin's 4,096 bytes.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},   {"text", "WINE REGISTRY Version 2\n"},     {"checksum", badSum},
      {"bin", badBin}, {"truncated", good.substr(0, 4096 + 100)},
  };
  for (const auto& [name, bytes] : cases) {
    std::string path = folder.Write(name, bytes);
    EXPECT_THROW(THiveRegistry hive(path), EGrendixError) << name;
  }
  // A path with no file is refused with the same error.
  EXPECT_THROW(THiveRegistry hive(folder / "absent"), EGrendixError);
}

}  // namespace
}  // namespace grendix
