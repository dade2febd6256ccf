// Expanding and testing 100,000 templates, as a scan does once per database line, under a
// temporary home whose folders differ in case from the lower-cased expansions.
#include "database/PathTemplate.h"
#include "platform/FolderTest.h"
#include "platform/HostSystemFolders.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr int LineCount = 100000;

struct TFixture {
  fs::path Home;
  std::vector<std::string> Templates;

  TFixture() {
    Home = fs::temp_directory_path() / "grendix-folder-bench";
    for (const char* dir :
         {".config/Vendor/Toolbar", ".local/share/Search", "Documents/Deals", "Desktop/Coupons"})
      fs::create_directories(Home / dir);
    for (int i = 0; i < 200; ++i)
      fs::create_directories(Home / ".config" / ("App" + std::to_string(i)));
    // As on a real machine, the folders last changed long before the scan.
    auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const auto& entry : fs::recursive_directory_iterator(Home))
      fs::last_write_time(entry.path(), past);
    fs::last_write_time(Home, past);
    ::setenv("HOME", Home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    const char* tokens[] = {
        "%%appdatafolder%%",    "%%af%%", "%%localappdatafolder%%", "%%md%%", "%%desktopfolder%%",
        "[programfiles32root]", "%%wt%%"};
    std::mt19937 random(1);
    for (int i = 0; i < LineCount; ++i) {
      std::string name =
          (i % 100 == 0) ? "Vendor\\Toolbar" : "Product" + std::to_string(random() % 5000);
      Templates.push_back(std::string(tokens[random() % 7]) + "\\" + name);
    }
  }
  ~TFixture() { fs::remove_all(Home); }
};

void BM_ExpandAndTestFolders(benchmark::State& state) {
  static TFixture fixture;
  grendix::THostSystemFolders folders;
  grendix::TFolderTest test;
  int found = 0;
  for (auto _ : state) {
    found = 0;
    for (const std::string& line : fixture.Templates)
      found += test.IsFolder(grendix::ExpandPathTemplate(line, folders)) ? 1 : 0;
  }
  state.counters["found"] = found;
  state.counters["us_per_line"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * LineCount,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ExpandAndTestFolders)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
