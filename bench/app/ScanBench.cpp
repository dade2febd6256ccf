// The scan with the window shown (offscreen) against the same scan without a window, on one
// database of 100,000 lines and one folder tree, in one run. First, in interleaved runs, the
// headless scan and its expansion and folder test alone against their floor: one bare stat()
// per expanded path.
//
//   QT_QPA_PLATFORM=offscreen build/dev/bin/scan_bench
//   build/dev/bin/scan_bench --benchmark_filter=none   # the ratios only

#include "BenchWindow.h"
#include "HeadlessScan.h"
#include "ScanFixture.h"
#include "database/PathTemplate.h"
#include "database/TemplateExpander.h"
#include "platform/FolderSnapshot.h"
#include "window/MainWindow.h"

#include "../common/Interleaved.h"
#include "update/QueueHandOver.h"

#include <QApplication>

#include <QTimer>
#include <memory>

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace grendix {
namespace {

constexpr int kLines = bench::kScanLines;

std::string gHome;

// The floor's paths: each line's expansion with "\\" read as "/", as the scan's own folder test
// would take the drive root "/".
std::vector<std::string> ExpandedPaths(const TTextList& lines) {
  THostSystemFolders folders;
  std::vector<std::string> paths;
  for (int i = 0; i < lines.Count(); ++i) {
    std::string path = ExpandPathTemplate(lines.Name(i), folders);
    std::replace(path.begin(), path.end(), '\\', '/');
    paths.push_back(std::move(path));
  }
  return paths;
}

void CompareWithStatLoop() {
  constexpr int kRounds = 9;
  bench::THeadlessScan headless;
  bench::FillDatabase(headless.Lines);
  THost& host = headless.Host;

  std::vector<std::string> templates;
  for (int i = 0; i < headless.Lines.Count(); ++i) templates.push_back(headless.Lines.Name(i));
  const std::vector<std::string> paths = ExpandedPaths(headless.Lines);
  int testFound = 0, statFound = 0;

  std::vector<bench::TRival> rivals = {
      {"headless scan (objects, log saved)", [&] { headless.Run(); }, {}},
      {"expand + folder test only",
       [&] {
         TTemplateExpander expander(host.Folders);
         TFolderSnapshot folders;
         testFound = 0;
         for (const std::string& t : templates) testFound += folders.IsFolder(expander.Expand(t));
       },
       {}},
      {"bare stat() loop",
       [&] {
         struct stat info {};
         statFound = 0;
         for (const std::string& path : paths) statFound += ::stat(path.c_str(), &info) == 0;
       },
       {}},
  };
  bench::RunInterleaved(rivals, kRounds);
  std::printf(
      "%d lines; found: scan %d, folder test %d, stat() %d (its paths keep the\n"
      "lower-cased names, as expanded)\n",
      kLines, headless.FoundCount, testFound, statFound);
  bench::PrintRatios(rivals, rivals.back(), kLines);
}

void BM_ScanWithoutWindow(benchmark::State& bench) {
  bench::THeadlessScan headless;
  bench::FillDatabase(headless.Lines);
  for (auto _ : bench) headless.Run();
  bench.counters["found"] = headless.FoundCount;
  bench.counters["lines/s"] =
      benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ScanWithWindow(benchmark::State& bench) {
  bench::TBenchWindow window;
  TProcessState& state = window.State;
  TMainWindow& form = *window.Form;
  bench::FillDatabase(state.DatabaseLines);
  form.show();
  QApplication::processEvents();
  for (auto _ : bench) form.StartOrAbortScan();
  bench.counters["found"] = state.FoundCount;
  bench.counters["lines/s"] =
      benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ScanWithoutWindow)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ScanWithWindow)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
}  // namespace grendix

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  grendix::gHome = grendix::bench::MakeScanTree("grendix-scan-bench");
  grendix::CompareWithStatLoop();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(grendix::gHome);
  return 0;
}
