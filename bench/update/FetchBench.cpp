// Times downloads with the download component: FetchBench CONNECT_TO URL TARGET [RUNS] [MODE].
// Prints one line per mode (or only the modes whose name contains MODE, for a profiler) with the
// best of RUNS runs in seconds and MB/s. Built twice: with
// the plain queue hand-over, and (GRENDIX_BENCH_QT) with the program's Qt event loop one.

#include "update/HTTPFetch.h"
#include "update/QueueHandOver.h"
#ifdef GRENDIX_BENCH_QT
#include "update/qt/QtHandOver.h"

#include <QCoreApplication>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using grendix::THTTPFetch;

#ifdef GRENDIX_BENCH_QT
constexpr const char* kHandOver = "qt";
grendix::THandOver& HandOver() {
  return grendix::TQtHandOver::Instance();
}
void WaitUntilIdle(THTTPFetch& fetch) {
  while (fetch.ActiveThread()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
#else
constexpr const char* kHandOver = "queue";
grendix::TQueueHandOver& HandOver() {
  static grendix::TQueueHandOver handOver;
  return handOver;
}
void WaitUntilIdle(THTTPFetch& fetch) {
  HandOver().PumpUntil([&] { return fetch.ActiveThread() == nullptr; }, std::chrono::minutes(5));
}
#endif

struct TResult {
  bool Ok = false;
  double Seconds = 0;
  long long Bytes = 0;
};

TResult RunOnce(const char* connectTo, const char* url, const char* target, bool toFile,
                bool withProgress) {
  THTTPFetch fetch(HandOver(), grendix::NewCurlTransport);
  fetch.ConnectTo = connectTo;
  fetch.URL = url;
  fetch.FileName = target;
  fetch.BinaryData = true;
  TResult result;
  int reports = 0;
  if (withProgress)
    fetch.OnProgress = [&](grendix::THTTPFetchThread&, int32_t, int32_t) { ++reports; };
  fetch.OnDoneFile = [&](THTTPFetch&, const std::string&, int32_t size) {
    result.Ok = true;
    result.Bytes = size;
  };
  fetch.OnDoneString = [&](THTTPFetch&, const std::string& text) {
    result.Ok = true;
    result.Bytes = static_cast<long long>(text.size());
  };
  auto start = std::chrono::steady_clock::now();
  if (toFile) {
    fetch.FetchFile();
  } else {
    fetch.FetchString();
  }
  WaitUntilIdle(fetch);
  result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s CONNECT_TO URL TARGET [RUNS] [MODE]\n", argv[0]);
    return 2;
  }
#ifdef GRENDIX_BENCH_QT
  QCoreApplication app(argc, argv);
#endif
  const int runs = argc > 4 ? std::atoi(argv[4]) : 3;
  struct {
    const char* Name;
    bool ToFile, Progress;
  } modes[] = {{"file, progress handed over per block", true, true},
               {"file, no progress handler", true, false},
               {"text, progress handed over per block", false, true},
               {"text, no progress handler", false, false}};
  const std::string only = argc > 5 ? argv[5] : "";
  for (const auto& mode : modes) {
    if (std::string(mode.Name).find(only) == std::string::npos) continue;
    TResult best;
    for (int i = 0; i < runs; ++i) {
      TResult run = RunOnce(argv[1], argv[2], argv[3], mode.ToFile, mode.Progress);
      if (!run.Ok) {
        std::fprintf(stderr, "%s: the download failed\n", mode.Name);
        return 1;
      }
      if (best.Seconds == 0 || run.Seconds < best.Seconds) best = run;
    }
    std::printf("grendix (%s) %-38s %8.3f s %8.1f MB/s (%lld bytes)\n", kHandOver, mode.Name,
                best.Seconds, best.Bytes / best.Seconds / 1e6, best.Bytes);
  }
  return 0;
}
