#pragma once
// Timing of rival runs taken in turn, so that the machine's drift (other builds, frequency
// changes, a cold cache) falls on each of them alike.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace grendix::bench {

struct TRival {
  std::string Name;
  std::function<void()> Run;
  std::vector<double> Seconds;

  double Median() const {
    std::vector<double> sorted = Seconds;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
  }
};

// Runs every rival once as a warm-up, then ROUNDS times each in turn.
inline void RunInterleaved(std::vector<TRival>& rivals, int rounds) {
  for (TRival& rival : rivals) rival.Run();
  for (int round = 0; round < rounds; ++round) {
    for (TRival& rival : rivals) {
      auto start = std::chrono::steady_clock::now();
      rival.Run();
      std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      rival.Seconds.push_back(took.count());
    }
  }
}

// One line per rival: its median and its ratio to FLOOR's median.
inline void PrintRatios(const std::vector<TRival>& rivals, const TRival& floor, int lines) {
  const double base = floor.Median();
  for (const TRival& rival : rivals) {
    const double median = rival.Median();
    std::printf("%-34s median %8.2f ms  %6.3f us/line  ratio %.3f\n", rival.Name.c_str(),
                median * 1e3, median * 1e6 / lines, base > 0 ? median / base : 0.0);
  }
  std::printf("(ratio = median / median of \"%s\", %zu interleaved runs each)\n",
              floor.Name.c_str(), floor.Seconds.size());
}

}  // namespace grendix::bench
