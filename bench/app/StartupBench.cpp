// Start-up time: from the start of the process to the end of the main window's first paint, for
// grendix (with the database beside it), for an empty Qt window and for that window with one line
// of text, started in turns. The last shows what of the start-up any window with text pays.
//
//   build/dev/bin/startup_bench [RUNS]     (20 runs of each by default; offscreen unless
//                                           QT_QPA_PLATFORM says otherwise)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct TStart {
  double Wall = -1;  // ms from just before the start to the end of the first paint; < 0: none
  double Cpu = 0;    // ms of CPU the process used, user and system; it ends at its first paint
};

struct TProgram {
  const char* Name;
  std::string Path;
  const char* Argument;  // or nullptr
};

// Starts PROGRAM and times it to its first paint.
TStart TimeToFirstPaint(const TProgram& program) {
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = {const_cast<char*>(program.Path.c_str()),
                             const_cast<char*>(program.Argument), nullptr};
  const long long start = Now();
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.Path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(out[0]);
  if (spawned != 0) return {};
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  long long painted = 0;
  if (std::sscanf(text.c_str(), "first-paint %lld", &painted) != 1) return {};
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
  return {static_cast<double>(painted - start) / 1e6, ms(usage.ru_utime) + ms(usage.ru_stime)};
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  if (runs < 1) {
    std::fprintf(stderr, "usage: startup_bench [RUNS]\n");
    return 2;
  }
  const std::filesystem::path bin = std::filesystem::canonical("/proc/self/exe").parent_path();
  const std::string emptyWindow = (bin / "empty_window").string();
  const TProgram programs[] = {{"grendix", (bin / "grendix").string(), nullptr},
                               {"empty window", emptyWindow, nullptr},
                               {"one label", emptyWindow, "--one-label"}};
  constexpr int count = std::size(programs);
  const std::filesystem::path database = bin / "tbdb.dat";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(database, ec)) {
    std::fprintf(stderr, "startup_bench: %s is missing; build the shipped database first\n",
                 database.c_str());
    return 1;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("GRENDIX_FIRST_PAINT_EXIT", "1", 1);
  std::printf("platform %s, database %s (%ju bytes), %d runs each\n",
              std::getenv("QT_QPA_PLATFORM"), database.c_str(),
              static_cast<std::uintmax_t>(std::filesystem::file_size(database)), runs);

  for (int warm = 0; warm < 3; ++warm)  // libraries and fonts into the page cache
    for (const TProgram& program : programs) TimeToFirstPaint(program);
  std::vector<double> wall[count], cpu[count];
  for (int run = 0; run < runs; ++run) {
    for (int k = 0; k < count; ++k) {
      const int which = (run + k) % count;  // each goes first in turn
      const TStart start = TimeToFirstPaint(programs[which]);
      if (start.Wall < 0) {
        std::fprintf(stderr, "startup_bench: %s reported no first paint\n", programs[which].Name);
        return 1;
      }
      wall[which].push_back(start.Wall);
      cpu[which].push_back(start.Cpu);
    }
  }
  const double emptyWall = Percentile(wall[1], 0.5), emptyCpu = Percentile(cpu[1], 0.5);
  for (int which = 0; which < count; ++which)
    std::printf(
        "%-13s first paint after %6.1f ms (quartiles %6.1f .. %6.1f), CPU %6.1f ms; "
        "%.2f and %.2f of the empty window\n",
        programs[which].Name, Percentile(wall[which], 0.5), Percentile(wall[which], 0.25),
        Percentile(wall[which], 0.75), Percentile(cpu[which], 0.5),
        Percentile(wall[which], 0.5) / emptyWall, Percentile(cpu[which], 0.5) / emptyCpu);
  std::printf("ratio of medians: %.2f to the first paint (target at most 1.3), %.2f in CPU time\n",
              Percentile(wall[0], 0.5) / emptyWall, Percentile(cpu[0], 0.5) / emptyCpu);
  return 0;
}
