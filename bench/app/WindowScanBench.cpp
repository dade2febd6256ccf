// The scan with the main window shown (offscreen) against the same scan without a window, taken
// in turns on one database of 100,000 lines and one folder tree; the headless scan is the floor.
//
//   build/dev/bin/window_scan_bench [ROUNDS]     (9 rounds by default)

#include "BenchWindow.h"
#include "ScanFixture.h"

#include "HeadlessScan.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace grendix {
namespace {

constexpr int kLines = bench::kScanLines;

// Sorts a copy and takes the middle value; with an even count it takes the upper of the two middle
// ones (4 values give index 2). Needs at least one value, which a positive round count ensures.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int Run(int rounds) {
  bench::TBenchWindow window;
  bench::FillDatabase(window.State.DatabaseLines);
  bench::THeadlessScan headless;
  bench::FillDatabase(headless.Lines);
  TMainWindow& form = *window.Form;
  TProcessState& windowState = window.State;
  form.show();
  // Lets the window's first show and paints finish so they fall outside the timed scans.
  QApplication::processEvents();

  struct TRival {
    const char* Name;
    std::function<void()> Scan;
    std::vector<double> Seconds;
  };
  TRival rivals[] = {{"headless scan", [&] { headless.Run(); }, {}},
                     {"scan with the window", [&] { form.StartOrAbortScan(); }, {}}};
  // One untimed scan each, so costs that only the first scan pays are not charged to whichever
  // rival runs first.
  for (TRival& rival : rivals) rival.Scan();  // warm-up
  for (int round = 0; round < rounds; ++round) {
    for (int k = 0; k < 2; ++k) {
      // Round 0 runs headless then window, round 1 window then headless, and so on.
      TRival& rival = rivals[(round + k) % 2];  // each goes first in every other round
      const auto start = std::chrono::steady_clock::now();
      rival.Scan();
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      rival.Seconds.push_back(took.count());
    }
  }

  // The ratio only means something if both scans did the same work; with the fixture both should
  // find 1,000 objects.
  if (headless.FoundCount != windowState.FoundCount || windowState.FoundCount == 0) {
    std::fprintf(stderr, "window_scan_bench: found %d headless, %d with the window\n",
                 headless.FoundCount, windowState.FoundCount);
    return 1;
  }
  // The headless median is the floor, so the headless line always prints ratio 1.000.
  const double floor = Median(rivals[0].Seconds);
  for (const TRival& rival : rivals) {
    const double median = Median(rival.Seconds);
    std::printf("%-22s median %8.2f ms  %6.3f us/line  ratio %.3f\n", rival.Name, median * 1e3,
                median * 1e6 / kLines, median / floor);
  }
  std::printf(
      "(%d lines, %d found; ratio = median / headless median, %d interleaved runs each;"
      " target at most 1.1)\n",
      kLines, windowState.FoundCount, rounds);
  return 0;
}

}  // namespace
}  // namespace grendix

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Builds the folder tree and points HOME and the XDG folders at it before any scan runs.
  const std::string home = grendix::bench::MakeScanTree("grendix-window-scan-bench");
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
  // A non-numeric or non-positive count gives 0 or less, so nothing runs and the status is 2, but
  // the tree is still removed.
  const int status = rounds > 0 ? grendix::Run(rounds) : 2;
  std::filesystem::remove_all(home);
  return status;
}
