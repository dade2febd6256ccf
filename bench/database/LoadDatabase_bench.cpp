// Loads a database of 1,000,000 lines (about 54 MB of text) with LoadDatabase and decompresses
// the same bzip2 bytes with the `bzip2 -dc` command, in one run; BM_LoadVersusBzip2Command gives
// the ratio, of elapsed time and of CPU time (the latter barely moved by other work on the
// machine). Aim: LoadDatabase within 1.1 times the command.
#include "BenchDatabase.h"
#include "core/AtomicFile.h"
#include "core/TextList.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int LineCount = grendix::bench::DatabaseLineCount;

struct TFixture {
  std::string Folder, Database, Bzip2;
  size_t TextSize = 0;

  TFixture() {
    Folder = (std::filesystem::temp_directory_path() /
              ("grendix-load-bench-" + std::to_string(::getpid())))
                 .string();
    std::filesystem::create_directories(Folder);
    Database = Folder + "/tbdb.dat";
    Bzip2 = Folder + "/signatures.bz2";
    grendix::TTextList lines;
    std::string text = grendix::bench::MakeDatabaseText();
    TextSize = text.size();
    lines.SetText(text);
    std::string packed = grendix::PackDatabase(lines);
    grendix::WriteFileAtomically(Database, packed);
    // The same compressed bytes, unscrambled, for the command.
    auto size = static_cast<uint32_t>(packed.size());
    grendix::DecryptBuffer(packed.data(), size, packed.data(), size, grendix::GrendixCipherKey);
    grendix::WriteFileAtomically(Bzip2, packed);
    std::cerr << "text " << TextSize << " bytes, " << LineCount << " lines; compressed "
              << packed.size() << " bytes\n";
  }
  ~TFixture() { std::filesystem::remove_all(Folder); }
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

void BM_LoadDatabase(benchmark::State& state) {
  TFixture& fixture = Fixture();
  for (auto _ : state) {
    auto lines = std::make_unique<grendix::TTextList>();
    grendix::LoadDatabase(fixture.Database, *lines);
    if (lines->Count() != LineCount) state.SkipWithError("wrong line count");
    benchmark::DoNotOptimize(*lines);
    // The program keeps its lines until it ends: freeing them is no part of loading.
    state.PauseTiming();
    lines.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.TextSize));
}

void BM_Bzip2Command(benchmark::State& state) {
  TFixture& fixture = Fixture();
  const std::string command = "bzip2 -dc '" + fixture.Bzip2 + "' > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("bzip2 -dc failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.TextSize));
}

// User and system time of WHO (RUSAGE_SELF or RUSAGE_CHILDREN) so far, in seconds.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Both in turn, round by round, so that other load on the machine falls on both alike; the
// ratio is the median of the rounds' ratios.
void BM_LoadVersusBzip2Command(benchmark::State& state) {
  TFixture& fixture = Fixture();
  const std::string command = "bzip2 -dc '" + fixture.Bzip2 + "' > /dev/null";
  std::vector<double> ratios, cpuRatios;
  double loadSeconds = 0, commandSeconds = 0;
  for (auto _ : state) {
    auto lines = std::make_unique<grendix::TTextList>();
    double selfStart = CpuSeconds(RUSAGE_SELF);
    auto start = std::chrono::steady_clock::now();
    grendix::LoadDatabase(fixture.Database, *lines);
    auto loaded = std::chrono::steady_clock::now();
    double loadCpu = CpuSeconds(RUSAGE_SELF) - selfStart;
    double childrenStart = CpuSeconds(RUSAGE_CHILDREN);
    if (std::system(command.c_str()) != 0) state.SkipWithError("bzip2 -dc failed");
    auto decompressed = std::chrono::steady_clock::now();
    double commandCpu = CpuSeconds(RUSAGE_CHILDREN) - childrenStart;
    if (lines->Count() != LineCount) state.SkipWithError("wrong line count");
    double load = std::chrono::duration<double>(loaded - start).count();
    double cmd = std::chrono::duration<double>(decompressed - loaded).count();
    loadSeconds += load;
    commandSeconds += cmd;
    ratios.push_back(load / cmd);
    cpuRatios.push_back(loadCpu / commandCpu);
    state.PauseTiming();
    lines.reset();
    state.ResumeTiming();
  }
  auto rounds = static_cast<double>(state.iterations());
  state.counters["load_ms"] = 1000 * loadSeconds / rounds;
  state.counters["bzip2_ms"] = 1000 * commandSeconds / rounds;
  state.counters["median_ratio"] = Median(ratios);
  state.counters["median_cpu_ratio"] = Median(cpuRatios);
}

BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Bzip2Command)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_LoadVersusBzip2Command)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

}  // namespace

BENCHMARK_MAIN();
