#include "app/Host.h"
#include "app/ScanCommands.h"
#include "app/ScanFakes.h"
#include "support/Environment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using test::TEnvironment;
using test::TTempFolder;

// The machine's own services under a scratch home: what a scan sees is taken once per scan, so
// a folder made or removed between two scans shows in the second, and a changed special folder
// too.
TEST(HostScan, EachScanSeesTheMachineAfresh) {
  TTempFolder temp;
  TEnvironment environment;
  const std::string config = temp / "config", other = temp / "other";
  environment.Set("HOME", temp.Path().c_str());
  environment.Set("XDG_CONFIG_HOME", config.c_str());
  environment.Set("XDG_DATA_HOME", (temp / "data").c_str());
  fs::create_directories(config);
  fs::create_directories(other + "/Toolbar");

  THost host;
  TProcessState state;
  state.DatabaseLines.Add("%%AppDataFolder%%\\Toolbar=;Toolbar;");
  state.DatabaseLines.Add("%%af%%\\Bar=;Bar;");
  test::TFakeView view;
  TNeverAsk boxes;
  TScanServices services = host.ScanServices(boxes);
  services.OpenLog = [] {};
  TScanCommands commands(state, view, services);

  struct TStep {
    const char* Change;
    std::function<void()> Make;
    int Found;
  };
  const TStep steps[] = {
      {"nothing there", [] {}, 0},
      {"both made",
       [&] { fs::create_directories(config + "/TOOLBAR"), fs::create_directory(config + "/bar"); },
       2},
      {"one removed", [&] { fs::remove(config + "/bar"); }, 1},
      {"another config folder", [&] { environment.Set("XDG_CONFIG_HOME", other.c_str()); }, 1},
  };
  for (const TStep& step : steps) {
    step.Make();
    commands.StartOrAbortScan();
    EXPECT_EQ(state.FoundCount, step.Found) << step.Change;
  }
  // The last scan found the other config folder's Toolbar, not the first one's, and shows it as
  // it is on disk: one kind of separator, its own case.
  ASSERT_EQ(state.FoundObjects.Count(), 1);
  EXPECT_EQ(state.FoundObjects[0], other + "/Toolbar;Toolbar;");
}

}  // namespace
}  // namespace grendix
