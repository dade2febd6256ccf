// Taking one extension out of a Preferences file whose extensions.settings and its signatures
// hold N members each, N from 50,000 to 500,000: the edit's time should grow with N, not N².
// Beside it the check of the same text alone, the floor of any edit.
//
//   build/dev/bin/settings_edit_bench
#include "browsers/JsonSpans.h"
#include "browsers/SettingsEdit.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string Wanted(32, 'a');

// The file, with the wanted extension in the middle of both objects.
std::string Preferences(int members) {
  std::string settings, macs;
  for (int i = 0; i < members; ++i) {
    const std::string key = "\"m" + std::to_string(i) + "\"";
    settings += (i ? "," : "") + key + ":{\"state\":1,\"path\":\"p" + std::to_string(i) + "\"}";
    macs += (i ? "," : "") + key + ":\"0123456789ABCDEF\"";
    if (i == members / 2) {
      settings += ",\"" + Wanted + "\":{\"state\":1}";
      macs += ",\"" + Wanted + "\":\"0123456789ABCDEF\"";
    }
  }
  return R"({"extensions":{"settings":{)" + settings +
         R"(}},"protection":{"macs":{"extensions":{"settings":{)" + macs + "}}}}}";
}

void Edit(benchmark::State& state) {
  const std::string text = Preferences(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::optional<std::string> edited = grendix::ChromiumPreferencesWithout(text, Wanted);
    if (!edited || edited->size() >= text.size()) state.SkipWithError("nothing taken out");
    benchmark::DoNotOptimize(edited);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(Edit)
    ->RangeMultiplier(10)
    ->Range(50000, 500000)
    ->Arg(150000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void CheckOnly(benchmark::State& state) {
  const std::string text = Preferences(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    grendix::TJsonText json(text);
    benchmark::DoNotOptimize(json.Root());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(CheckOnly)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
