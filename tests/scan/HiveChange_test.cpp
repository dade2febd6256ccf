// A hive value taken out through the quarantine, as a leftover's clean takes it: libhivex works
// on a private copy, so a copy beside the hive swapped for a link reaches nothing.

#include "quarantine/Quarantine.h"
#include "support/TempFolder.h"
#include "targets/HiveBuilder.h"
#include "targets/HiveRegistry.h"
#include "targets/RegistryEdit.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace grendix {
namespace {

namespace fs = std::filesystem;

const std::string RunKey = "Microsoft\\Windows\\CurrentVersion\\Run";

TEST(HiveChange, ACopySwappedForALinkLeavesTheScratchFileAndTheHive) {
  test::TTempFolder t;
  const std::string config = t / "Windows/System32/config";
  fs::create_directories(config);
  const std::string hive = config + "/SOFTWARE";
  {
    test::THiveBuilder builder(hive);
    builder.SetString(RunKey, "BabylonTB", "C:\\Program Files\\Babylon\\tb.exe");
    builder.Commit();
  }
  const std::string scratch = t.Write("scratch", "precious");
  const std::string before = test::ReadFile(hive);
  const auto policy = [&] { return TRemovalPolicy({t.Path()}, {}, t / "settings", {t.Path()}); };
  const TRegistryEntry entry{RunKey, "BabylonTB"};
  const auto edit = [&](const std::string& content) { return HiveWithout(content, entry); };

  TQuarantine swapped(TQuarantine::FolderIn(t / "settings"), policy());
  swapped.SetStepHook([&](const std::string& point) {
    if (point != "change") return;
    for (const auto& found : fs::directory_iterator(config))
      if (found.path().filename().string().starts_with(".grendix-change-")) {
        fs::remove(found.path());
        fs::create_symlink(scratch, found.path());
      }
  });
  EXPECT_FALSE(swapped.ChangeFile(hive, "Babylon", edit).Removed);
  EXPECT_EQ(test::ReadFile(scratch), "precious");
  EXPECT_EQ(test::ReadFile(hive), before);
  // The link is not ours to remove; it goes before the change is made again.
  for (const auto& found : fs::directory_iterator(config))
    if (fs::is_symlink(found.symlink_status())) fs::remove(found.path());

  TQuarantine quarantine(TQuarantine::FolderIn(t / "settings"), policy());
  const TQuarantineResult result = quarantine.ChangeFile(hive, "Babylon", edit);
  ASSERT_TRUE(result.Removed) << result.Reason;
  EXPECT_EQ(THiveRegistry(hive).StringValue(RunKey, "BabylonTB"), std::nullopt);
  quarantine.Restore(result.Id);
  EXPECT_EQ(test::ReadFile(hive), before);
}

}  // namespace
}  // namespace grendix
