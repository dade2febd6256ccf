// One clean of 20 extensions (each a folder taken and a settings file changed) into a quarantine
// that is empty and into one that keeps 8,000 entries of earlier cleans.
//
//   build/dev/bin/quarantine_bench --benchmark_repetitions=3

#include "quarantine/QuarantineRemover.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>

namespace grendix {
namespace {

constexpr int Extensions = 20;

struct TKept {
  std::unique_ptr<test::TTempFolder> Root;
  std::string Settings;
};

TRemovalPolicy Policy(const std::string& root, const std::string& settings) {
  return TRemovalPolicy({root + "/home"}, {}, settings, {root + "/home"});
}

// A temporary tree whose quarantine keeps KEPT entries, made once per size.
const TKept& Kept(int kept) {
  static std::map<int, TKept> made;
  TKept& entry = made[kept];
  if (entry.Root) return entry;
  entry.Root = std::make_unique<test::TTempFolder>();
  const std::string root = entry.Root->Path();
  entry.Settings = root + "/settings";
  std::filesystem::create_directories(root + "/home/old");
  TQuarantineRemover remover(Policy(root, entry.Settings), entry.Settings);
  for (int i = 0; i < kept; ++i) {
    const std::string folder = root + "/home/old/" + std::to_string(i);
    ::mkdir(folder.c_str(), 0700);
    remover.Remove(folder, "old");
  }
  return entry;
}

void BM_CleanOfTwentyExtensions(benchmark::State& state) {
  const TKept& kept = Kept(static_cast<int>(state.range(0)));
  const std::string root = kept.Root->Path();
  const std::string preferences = root + "/home/Preferences";
  test::WriteFile(preferences, std::string(300 * 1024, ' '));
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < Extensions; ++i)
      ::mkdir((root + "/home/ext" + std::to_string(i)).c_str(), 0700);
    state.ResumeTiming();
    TQuarantineRemover remover(Policy(root, kept.Settings), kept.Settings);
    for (int i = 0; i < Extensions; ++i) {
      remover.BeginObject(std::to_string(i));
      remover.Remove(root + "/home/ext" + std::to_string(i), "ext");
      remover.ChangeFile(preferences, "ext",
                         [](const std::string& content) { return content.substr(1) + " "; });
    }
    state.PauseTiming();
    // Back to the kept entries alone.
    TQuarantine quarantine(TQuarantine::FolderIn(kept.Settings), Policy(root, kept.Settings));
    for (const TQuarantineRecord& record : quarantine.List())
      if (record.DisplayName == "ext") quarantine.Delete(record.Id);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CleanOfTwentyExtensions)->Arg(0)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace grendix

BENCHMARK_MAIN();
