// Loads a database of 1,000,000 lines (about 50 MB of text) with LoadDatabase and decompresses
// the same bzip2 bytes with the `bzip2 -dc` command, in one run, and prints the ratio of the two
// mean times. Aim: LoadDatabase within 1.3 times the command.
#include "core/AtomicFile.h"
#include "core/TextList.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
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
    grendix::TTextList lines;
    grendix::LoadDatabase(fixture.Database, lines);
    if (lines.Count() != LineCount) state.SkipWithError("wrong line count");
    benchmark::DoNotOptimize(lines);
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

BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Bzip2Command)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Remembers each benchmark's mean real time so that the ratio can be printed at the end.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (!run.error_occurred) FTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> FTimes;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto load = reporter.FTimes.find("BM_LoadDatabase/iterations:5/real_time");
  auto command = reporter.FTimes.find("BM_Bzip2Command/iterations:5/real_time");
  if (load != reporter.FTimes.end() && command != reporter.FTimes.end())
    std::printf("LoadDatabase / bzip2 -dc = %.3f\n", load->second / command->second);
  benchmark::Shutdown();
  return 0;
}
