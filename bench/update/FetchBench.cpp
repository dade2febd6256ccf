// One download of the setup as the window runs it: the download component on the program's Qt
// hand-over, its HTTP client from the module beside the program (opened by this first download),
// and a progress bar moved by the report after every block, on a running event loop.
//   update_fetch_bench CONNECT_TO URL TARGET
// Prints the seconds from the start of the download to its done event (the file flushed and
// renamed into place), the bytes received and the process's CPU seconds meanwhile;
// paced_download.sh runs it against curl.

#include "update/HTTPFetch.h"
#include "update/TransportModule.h"
#include "update/qt/QtHandOver.h"

#include <QApplication>
#include <QProgressBar>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

double CpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s CONNECT_TO URL TARGET\n", argv[0]);
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QProgressBar bar;
  bar.show();

  grendix::THTTPFetch fetch(grendix::TQtHandOver::Instance(),
                            grendix::TTransportModule::BesideProgram());
  fetch.ConnectTo = argv[1];
  fetch.URL = argv[2];
  fetch.FileName = argv[3];
  fetch.BinaryData = true;
  fetch.OnProgress = [&bar](grendix::THTTPFetchThread&, int32_t total, int32_t received) {
    bar.setMaximum(total);
    bar.setValue(received);
  };

  using TClock = std::chrono::steady_clock;
  TClock::time_point start;
  double cpuStart = 0;
  int status = 1;
  fetch.OnDoneFile = [&](grendix::THTTPFetch&, const std::string&, int32_t size) {
    const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
    std::printf("%.4f %d %.4f\n", seconds, size, CpuSeconds() - cpuStart);
    status = 0;
    app.quit();
  };
  fetch.OnError = [&](grendix::THTTPFetch&) {
    std::fprintf(stderr, "the download failed\n");
    app.quit();
  };
  QTimer::singleShot(0, [&] {
    cpuStart = CpuSeconds();
    start = TClock::now();
    fetch.FetchFile();
  });
  app.exec();
  return status;
}
