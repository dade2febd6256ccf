// Expanding and testing 100,000 templates, as a scan does once per database line, under a
// temporary home whose folders differ in case from the lower-cased expansions: the scan's way
// (values looked up and folders listed once per scan) and the way without a snapshot (every
// line looks up and tests afresh), against their floor, one bare stat() per expanded path, in
// interleaved runs.
//
//   build/dev/bin/folder_test_bench --benchmark_filter=none   # the ratios only
#include "database/PathTemplate.h"
#include "database/TemplateExpander.h"
#include "platform/FolderSnapshot.h"
#include "platform/FolderTest.h"
#include "platform/HostSystemFolders.h"

#include "../common/Interleaved.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
// This is both the number of templates made and the divisor behind the per-line counters.
constexpr int LineCount = 100000;

// Makes a temporary home with known folders and points HOME at it, clearing the XDG variables so
// expansions resolve there. It then generates the templates; the destructor removes the tree.
struct TFixture {
  fs::path Home;
  std::vector<std::string> Templates;

  TFixture() {
    Home = fs::temp_directory_path() / "grendix-folder-bench";
    for (const char* dir :
         {".config/Vendor/Toolbar", ".local/share/Search", "Documents/Deals", "Desktop/Coupons"})
      fs::create_directories(Home / dir);
    // The 200 extra siblings give a listing of .config entries beyond the wanted ones.
    for (int i = 0; i < 200; ++i)
      fs::create_directories(Home / ".config" / ("App" + std::to_string(i)));
    // As on a real machine, the folders last changed long before the scan.
    auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
    // Times are set after every folder exists. Home itself is not among the iterator's entries,
    // and creating children moved its time, so the next line sets it separately.
    for (const auto& entry : fs::recursive_directory_iterator(Home))
      fs::last_write_time(entry.path(), past);
    fs::last_write_time(Home, past);
    ::setenv("HOME", Home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    // There are seven tokens, matching random() % 7 below.
    const char* tokens[] = {
        "%%appdatafolder%%",    "%%af%%", "%%localappdatafolder%%", "%%md%%", "%%desktopfolder%%",
        "[programfiles32root]", "%%wt%%"};
    // Seed 1 yields the same templates on every run.
    std::mt19937 random(1);
    for (int i = 0; i < LineCount; ++i) {
      // Every hundredth line (i = 0, 100, ...) names Vendor\Toolbar, which exists under .config.
      // The rest name Product folders that are never created.
      std::string name =
          (i % 100 == 0) ? "Vendor\\Toolbar" : "Product" + std::to_string(random() % 5000);
      Templates.push_back(std::string(tokens[random() % 7]) + "\\" + name);
    }
  }
  ~TFixture() { fs::remove_all(Home); }
};

// The function-local static builds the fixture on first use, shares it between the comparison and
// both benchmarks, and removes it at exit.
TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

// A fresh expander and snapshot per call, so whatever they cache lasts one pass over all
// templates.
int ScanWay(grendix::SystemFolders& folders) {
  grendix::TTemplateExpander expander(folders);
  grendix::TFolderSnapshot test;
  int found = 0;
  for (const std::string& line : Fixture().Templates)
    found += test.IsFolder(expander.Expand(line)) ? 1 : 0;
  return found;
}

int EveryLineAfresh(grendix::SystemFolders& folders, const grendix::TFolderTest& test) {
  int found = 0;
  for (const std::string& line : Fixture().Templates)
    found += test.IsFolder(grendix::ExpandPathTemplate(line, folders)) ? 1 : 0;
  return found;
}

// kIsRate with kInvert turns iterations × LineCount into elapsed time per line: 5 iterations over
// 100,000 lines in 2 s give 4 µs per line.
void AddCounters(benchmark::State& state, int found) {
  state.counters["found"] = found;
  state.counters["us_per_line"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * LineCount,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A new snapshot and expander per iteration, as per scan.
void BM_ExpandAndTestFolders(benchmark::State& state) {
  grendix::THostSystemFolders folders;
  int found = 0;
  for (auto _ : state) found = ScanWay(folders);
  AddCounters(state, found);
}

void BM_ExpandAndTestFoldersWithoutSnapshot(benchmark::State& state) {
  grendix::THostSystemFolders folders;
  grendix::TFolderTest test;
  int found = 0;
  for (auto _ : state) found = EveryLineAfresh(folders, test);
  AddCounters(state, found);
}

// The stat loop is listed last so that PrintRatios takes it as the floor.
void CompareWithStatLoop() {
  grendix::THostSystemFolders folders;
  grendix::TFolderTest test;
  std::vector<std::string> paths;
  for (const std::string& line : Fixture().Templates) {
    std::string path = grendix::ExpandPathTemplate(line, folders);
    // Paths are expanded and converted outside the timed runs, so the third rival times stat()
    // alone.
    std::replace(path.begin(), path.end(), '\\', '/');
    paths.push_back(std::move(path));
  }
  int snapshotFound = 0, freshFound = 0, statFound = 0;
  std::vector<grendix::bench::TRival> rivals = {
      {"expand + test, per-scan snapshot", [&] { snapshotFound = ScanWay(folders); }, {}},
      {"expand + test, every line afresh",
       [&] { freshFound = EveryLineAfresh(folders, test); },
       {}},
      {"bare stat() loop",
       [&] {
         struct stat info {};
         statFound = 0;
         // Counts every path stat() accepts, of any file type, not only folders.
         for (const std::string& path : paths) statFound += ::stat(path.c_str(), &info) == 0;
       },
       {}},
  };
  grendix::bench::RunInterleaved(rivals, 7);
  std::printf("%d lines; found: snapshot %d, afresh %d, stat() %d\n", LineCount, snapshotFound,
              freshFound, statFound);
  grendix::bench::PrintRatios(rivals, rivals.back(), LineCount);
}

}  // namespace

// Each iteration is a whole pass over 100,000 templates, hence fixed small iteration counts and
// wall-clock time.
BENCHMARK(BM_ExpandAndTestFolders)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExpandAndTestFoldersWithoutSnapshot)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int main(int argc, char** argv) {
  // Runs before the library parses arguments, so the ratios print even with
  // --benchmark_filter=none.
  CompareWithStatLoop();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
