// Round trips through the worker-to-main-thread hand-over alone: HandOverBench [ROUND_TRIPS]
// [ROUNDS] [GAP_US]. A worker hands over ROUND_TRIPS empty steps, one after the other (or
// GAP_US microseconds apart, as a slow transfer does), while the main thread pumps as the
// download component's callers do; prints the median of ROUNDS rounds as round trips per second,
// with the CPU time of the process per round trip. Built twice like
// FetchBench: the queue hand-over, and (GRENDIX_BENCH_QT) the Qt one on a running event loop.

#include "update/QueueHandOver.h"
#ifdef GRENDIX_BENCH_QT
#include "update/qt/QtHandOver.h"

#include <QCoreApplication>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

#ifdef GRENDIX_BENCH_QT
constexpr const char* kHandOver = "qt";
grendix::THandOver& HandOver() {
  return grendix::TQtHandOver::Instance();
}
void PumpUntil(const std::atomic<bool>& finished) {
  while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
#else
constexpr const char* kHandOver = "queue";
grendix::TQueueHandOver& HandOver() {
  static grendix::TQueueHandOver handOver;
  return handOver;
}
void PumpUntil(const std::atomic<bool>& finished) {
  HandOver().PumpUntil([&] { return finished.load(); }, std::chrono::minutes(5));
}
#endif

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct TRound {
  double Seconds;
  double CpuSeconds;
};

TRound RunRound(long roundTrips, long gapMicroseconds) {
  grendix::THandOver& handOver = HandOver();
  long ran = 0;
  std::atomic<bool> finished = false;
  const double cpuStart = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([&] {
    for (long i = 0; i < roundTrips; ++i) {
      if (gapMicroseconds > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(gapMicroseconds));
      handOver.Run([&] { ++ran; });
    }
    handOver.Run([&] { finished = true; });
  });
  PumpUntil(finished);
  worker.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (ran != roundTrips) {
    std::fprintf(stderr, "%ld of %ld steps ran\n", ran, roundTrips);
    std::exit(1);
  }
  return {seconds, CpuSeconds() - cpuStart};
}

}  // namespace

int main(int argc, char** argv) {
#ifdef GRENDIX_BENCH_QT
  QCoreApplication app(argc, argv);
#endif
  const long roundTrips = argc > 1 ? std::atol(argv[1]) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const long gap = argc > 3 ? std::atol(argv[3]) : 0;
  if (roundTrips <= 0 || rounds <= 0 || gap < 0) {
    std::fprintf(stderr, "usage: %s [ROUND_TRIPS] [ROUNDS] [GAP_US]\n", argv[0]);
    return 2;
  }
  std::vector<TRound> results;
  for (int i = 0; i < rounds; ++i) results.push_back(RunRound(roundTrips, gap));
  std::sort(results.begin(), results.end(),
            [](const TRound& a, const TRound& b) { return a.Seconds < b.Seconds; });
  const TRound median = results[results.size() / 2];
  std::printf(
      "hand-over (%s): %10.0f round trips/s, %6.2f us each, %6.2f us CPU each (median of "
      "%d rounds of %ld)\n",
      kHandOver, roundTrips / median.Seconds, median.Seconds / roundTrips * 1e6,
      median.CpuSeconds / roundTrips * 1e6, rounds, roundTrips);
  return 0;
}
