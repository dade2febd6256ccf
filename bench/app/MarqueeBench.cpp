// CPU time of the main window (offscreen) while the download bar runs its marquee, against
// the same window idle, both in one run. The marquee's own cost is the difference; its budget is
// 2% of one core.
//
//   build/dev/bin/marquee_bench [SECONDS] [scan|update]     (10 s of the update bar by default)

#include "BenchWindow.h"
#include "app/Host.h"
#include "controls/SegmentProgress.h"
#include "update/QueueHandOver.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace grendix {
namespace {

double Seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class TPaintCounter : public QObject {
 public:
  explicit TPaintCounter(QWidget& widget) { widget.installEventFilter(this); }
  long Paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

struct TPhase {
  double Cpu = 0, Wall = 0;
  long Paints = 0;
  double CoreShare() const { return Cpu / Wall; }
};

// Runs the event loop for SECONDS and measures the process's CPU time and the bar's paints.
TPhase RunEventLoop(double seconds, TPaintCounter& paints) {
  const long paintsBefore = paints.Paints;
  const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID), wall = Seconds(CLOCK_MONOTONIC);
  QEventLoop loop;  // the application's quit would close the window, which ends the process
  QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
  return {Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu, Seconds(CLOCK_MONOTONIC) - wall,
          paints.Paints - paintsBefore};
}

int Run(double seconds, const std::string& barName) {
  bench::TBenchWindow window;
  TMainWindow& form = *window.Form;
  TSegmentProgress& bar = barName == "scan" ? form.ScanProgressBar() : form.UpdateProgressBar();
  form.findChild<QTabWidget*>("Pages")->setCurrentIndex(barName == "scan" ? 1 : 0);
  form.show();
  TPaintCounter paints(bar);
  RunEventLoop(1.0, paints);  // the window's first paints settle

  const TPhase idle = RunEventLoop(seconds / 2, paints);
  bar.SetVisible(true);
  bar.SetMode(pmMarquee);
  const TPhase marquee = RunEventLoop(seconds, paints);
  bar.SetMode(pmNormal);

  const double cost = marquee.CoreShare() - idle.CoreShare();
  std::printf("idle window:      %7.1f ms CPU in %5.2f s = %6.3f%% of one core\n", idle.Cpu * 1e3,
              idle.Wall, idle.CoreShare() * 100);
  std::printf(
      "%s marquee:      %7.1f ms CPU in %5.2f s = %6.3f%% of one core, %ld paints "
      "(%.1f/s), %.1f us CPU per paint\n",
      barName.c_str(), marquee.Cpu * 1e3, marquee.Wall, marquee.CoreShare() * 100, marquee.Paints,
      marquee.Paints / marquee.Wall,
      marquee.Paints > 0 ? (marquee.Cpu - idle.CoreShare() * marquee.Wall) * 1e6 /
                               static_cast<double>(marquee.Paints)
                         : 0.0);
  std::printf("marquee's cost:   %6.3f%% of one core; budget 2%%: ratio %.2f\n", cost * 100,
              cost / 0.02);
  return 0;
}

}  // namespace
}  // namespace grendix

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const std::string bar = argc > 2 ? argv[2] : "update";
  if (seconds <= 0 || (bar != "scan" && bar != "update")) {
    std::fprintf(stderr, "usage: marquee_bench [SECONDS] [scan|update]\n");
    return 2;
  }
  return grendix::Run(seconds, bar);
}
