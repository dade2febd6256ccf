// Loads a database file once and reports the peak memory the load added, against the size of
// its text:
//   database_load_once make PATH   writes the 1,000,000-line database database_bench uses, and
//                                  PATH.bz2, its bzip2 stream unscrambled, for `bzip2 -dc`
//   database_load_once load PATH   loads PATH and prints text size, peak growth and their ratio
// Making and loading are separate runs so that the peak seen is the load's alone; `load` is
// also what to run under callgrind.
#include "BenchDatabase.h"
#include "core/AtomicFile.h"
#include "core/TextList.h"
#include "database/Database.h"

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "make") != 0 && std::strcmp(argv[1], "load") != 0)) {
    std::fprintf(stderr, "usage: %s make|load PATH\n", argv[0]);
    return 2;
  }
  if (std::strcmp(argv[1], "make") == 0) {
    grendix::TTextList lines;
    lines.SetText(grendix::bench::MakeDatabaseText());
    std::string packed = grendix::PackDatabase(lines);
    grendix::WriteFileAtomically(argv[2], packed);
    auto size = static_cast<uint32_t>(packed.size());
    grendix::DecryptBuffer(packed.data(), size, packed.data(), size, grendix::GrendixCipherKey);
    grendix::WriteFileAtomically(std::string(argv[2]) + ".bz2", packed);
    return 0;
  }
  long before = PeakKilobytes();
  grendix::TTextList lines;
  grendix::LoadDatabase(argv[2], lines);
  long grown = PeakKilobytes() - before;
  size_t textBytes = 0;
  for (const std::string& line : lines.Lines()) textBytes += line.size() + 2;
  std::printf("%d lines, text %zu bytes, peak grew by %ld kB while loading: %.2f x the text\n",
              lines.Count(), textBytes, grown,
              static_cast<double>(grown) * 1024 / static_cast<double>(textBytes));
  // The program keeps its lines until it ends: freeing them is no part of loading, and left
  // out, callgrind's count is the load's alone.
  std::fflush(stdout);
  std::_Exit(0);
}
