// One download of the setup as the window runs it: the download component on the program's Qt
// hand-over, its HTTP client from the module beside the program (opened by this first download),
// and a progress bar moved by the report after every block, on a running event loop.
//   update_fetch_bench CONNECT_TO URL TARGET
// Prints the seconds from the start of the download to its done event (the file flushed and
// renamed into place), the bytes received, the process's CPU seconds meanwhile, the seconds to
// the first block's report and from the last block's report to the done event;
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
  using TClock = std::chrono::steady_clock;
  TClock::time_point start, firstBlock, lastBlock;
  auto since = [](TClock::time_point from, TClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  };
  fetch.OnProgress = [&](grendix::THTTPFetchThread&, int32_t total, int32_t received) {
    lastBlock = TClock::now();
    if (firstBlock == TClock::time_point()) firstBlock = lastBlock;
    bar.setMaximum(total);
    bar.setValue(received);
  };

  double cpuStart = 0;
  int status = 1;
  fetch.OnDoneFile = [&](grendix::THTTPFetch&, const std::string&, int32_t size) {
    const TClock::time_point done = TClock::now();
    std::printf("%.4f %d %.4f %.4f %.4f\n", since(start, done), size, CpuSeconds() - cpuStart,
                since(start, firstBlock), since(lastBlock, done));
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
