// Loads a database of 1,000,000 lines (about 50 MB of text) with LoadDatabase and decompresses
// the same bzip2 bytes with the `bzip2 -dc` command, in one run; BM_LoadVersusBzip2Command gives
// the ratio. Aim: LoadDatabase within 1.3 times the command.
#include "core/AtomicFile.h"
#include "core/TextList.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int LineCount = 1000000;

const char* const Tokens[] = {"[programfiles32root]",
                              "%%appdatafolder%%",
                              "%%af%%",
                              "%%localappdatafolder%%",
                              "%%commonappdatafolder%%",
                              "%%caf%%",
                              "%%wt%%",
                              "%%profilefolder%%",
                              "%%md%%",
                              "[win32root]"};
const char* const Words[] = {"Search",    "Toolbar", "Bar",    "Deals",  "Coupon",
                             "Shopper",   "Protect", "Web",    "Helper", "Update",
                             "Savings",   "Media",   "Player", "Smart",  "Browser",
                             "Assistant", "Plus",    "Pro",    "Tab",    "Start"};

std::string MakeText() {
  std::mt19937 random(2014);
  std::string text;
  text.reserve(52u * LineCount);
  for (int i = 0; i < LineCount; ++i) {
    std::string name = std::string(Words[random() % 20]) + Words[random() % 20];
    text += Tokens[random() % 10];
    text += '\\';
    text += name;
    text += '\\';
    text += std::to_string(random() % 100000);
    text += "=;";
    text += name;
    text += ' ';
    text += std::to_string(i);
    text += ";\r\n";
  }
  return text;
}

struct TFixture {
  std::string Folder, Database, Bzip2;
  size_t TextSize = 0;

  TFixture() {
    Folder = (std::filesystem::temp_directory_path() / "grendix-bench").string();
    std::filesystem::create_directories(Folder);
    Database = Folder + "/tbdb.dat";
    Bzip2 = Folder + "/signatures.bz2";
    grendix::TTextList lines;
    std::string text = MakeText();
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

// Both in turn, round by round, so that other load on the machine falls on both alike; the
// ratio is the median of the rounds' ratios.
void BM_LoadVersusBzip2Command(benchmark::State& state) {
  TFixture& fixture = Fixture();
  const std::string command = "bzip2 -dc '" + fixture.Bzip2 + "' > /dev/null";
  std::vector<double> ratios;
  double loadSeconds = 0, commandSeconds = 0;
  for (auto _ : state) {
    auto lines = std::make_unique<grendix::TTextList>();
    auto start = std::chrono::steady_clock::now();
    grendix::LoadDatabase(fixture.Database, *lines);
    auto loaded = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("bzip2 -dc failed");
    auto decompressed = std::chrono::steady_clock::now();
    if (lines->Count() != LineCount) state.SkipWithError("wrong line count");
    double load = std::chrono::duration<double>(loaded - start).count();
    double cmd = std::chrono::duration<double>(decompressed - loaded).count();
    loadSeconds += load;
    commandSeconds += cmd;
    ratios.push_back(load / cmd);
    state.PauseTiming();
    lines.reset();
    state.ResumeTiming();
  }
  std::sort(ratios.begin(), ratios.end());
  auto rounds = static_cast<double>(state.iterations());
  state.counters["load_ms"] = 1000 * loadSeconds / rounds;
  state.counters["bzip2_ms"] = 1000 * commandSeconds / rounds;
  state.counters["median_ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
}

BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Bzip2Command)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_LoadVersusBzip2Command)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

}  // namespace

BENCHMARK_MAIN();
