// Scans of 64-bit Windows installations (their hives made here) through the scan session, in
// interleaved runs, each opening the target afresh:
//  - 20 profiles against one host scan, with the shipped database and with one of 10,000 lines.
//    A target scan expands every line once per profile and registry view, so linear work is 20x
//    the host's; the goal is to stay at or below that.
//  - 1,000 against 10,000 profiles (ProfileList entries, each with its folder and NTUSER.DAT)
//    with the shipped database: the work must grow with the profiles, not with their square
//    (goal: at most 10x). Once for the folder signatures alone, once with every kind a scan
//    runs (browser extensions with the shipped list, then leftovers), as grendix-scan does.
//
//   build/dev/bin/target_scan_bench [ROUNDS]

#include "CompactHive.h"
#include "app/Host.h"
#include "browsers/ExtensionList.h"
#include "database/Database.h"
#include "platform/ExecutableFolder.h"
#include "scan/BrowserExtensions.h"
#include "scan/FolderSignatures.h"
#include "scan/Leftovers.h"
#include "scan/ScanSession.h"
#include "targets/HiveBuilder.h"
#include "targets/Target.h"

#include "../common/Interleaved.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using test::THiveBuilder;

constexpr int kProfiles = 20;
constexpr int kLongLines = 10000;
constexpr int kFewProfiles = 1000;
constexpr int kManyProfiles = 10000;
const std::string ProfileListKey = "Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
const std::string ShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

std::string UserName(int i) {
  return "user" + std::to_string(i);
}

void MakeInstallation(const std::string& root, int profiles) {
  fs::create_directories(root + "/Windows/System32/config");
  fs::create_directories(root + "/Windows/SysWOW64");
  {
    bench::TCompactHive hive;
    hive.SetString("Microsoft\\Windows NT\\CurrentVersion", "SystemRoot", "C:\\Windows");
    hive.SetString("Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", "C:\\Program Files");
    hive.SetString("Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir (x86)",
                   "C:\\Program Files (x86)");
    hive.SetString("Wow6432Node\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                   "C:\\Program Files (x86)");
    hive.SetString(ProfileListKey, "ProfilesDirectory", "%SystemDrive%\\Users", true);
    for (int i = 0; i < profiles; ++i)
      hive.SetString(ProfileListKey + "\\S-1-5-21-9-" + std::to_string(1000 + i),
                     "ProfileImagePath", "C:\\Users\\" + UserName(i), true);
    hive.Write(root + "/Windows/System32/config/SOFTWARE");
  }
  // Every profile's hive alike: one file, linked into each profile folder.
  const std::string userHive = root + "/NTUSER.DAT";
  {
    THiveBuilder hive(userHive);
    hive.SetString(ShellFolders, "AppData", "%USERPROFILE%\\AppData\\Roaming", true);
    hive.SetString(ShellFolders, "Local AppData", "%USERPROFILE%\\AppData\\Local", true);
    hive.Commit();
  }
  for (int i = 0; i < profiles; ++i) {
    const std::string profile = root + "/Users/" + UserName(i);
    fs::create_directories(profile + "/AppData/Local/Temp");
    if (i % 10 == 0) fs::create_directories(profile + "/AppData/Roaming/BabylonToolbar");
    fs::create_hard_link(userHive, profile + "/NTUSER.DAT");
  }
  fs::remove(userHive);
  fs::create_directories(root + "/Program Files (x86)/Conduit");
  fs::create_directories(root + "/ProgramData/AskPartnerNetwork");
}

// Lines spread over the token families; every hundredth names a folder of the first profile.
void FillLongDatabase(TTextList& lines, const std::string& installation) {
  const char* templates[] = {"%%appdatafolder%%\\Vendor", "%%af%%\\Bar",
                             "[programfiles32root]\\Tool", "%%localappdatafolder%%\\Helper"};
  for (int i = 0; i < kLongLines; ++i) {
    std::string name = std::string(templates[i % 4]) + std::to_string(i);
    lines.Add(name + "=;Adware " + std::to_string(i) + ";");
    if (i % 100 == 0)
      fs::create_directories(installation + "/Users/" + UserName(0) + "/AppData/Roaming/Vendor" +
                             std::to_string(i));
  }
}

class TQuiet : public TScanObserver {};

double CpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The processor time of each run beside its wall time: on a machine shared with other builds the
// wall time holds their turns too, and more of them the longer a run takes.
struct TCpuTimes {
  std::vector<double> Seconds;

  std::function<void()> Timed(std::function<void()> run) {
    return [this, run = std::move(run)] {
      const double start = CpuSeconds();
      run();
      Seconds.push_back(CpuSeconds() - start);
    };
  }
  // Of the measured runs: the first was the warm-up.
  double Median() const {
    std::vector<double> sorted(Seconds.begin() + (Seconds.size() > 1 ? 1 : 0), Seconds.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
  }
};

// One whole scan through the session: the machine opened afresh, every line examined, the log
// written in memory.
struct TScanRun {
  THost& Host;
  TScanTargetChoice Target;
  const TTextList& Database;
  // Given: the browser extensions on this list and the leftovers are looked for too.
  const TExtensionList* Extensions = nullptr;
  size_t Found = 0;

  void Scan() {
    std::unique_ptr<TMachine> machine = Target.Kind == stHost
                                            ? Host.OpenMachine()
                                            : std::unique_ptr<TMachine>(OpenScanTarget(Target));
    TTextList log;
    TQuiet quiet;
    TScanSession session(*machine, Host.ScanTexts(), log, quiet);
    session.AddKind(std::make_unique<TFolderSignatures>(Database, *machine));
    if (Extensions) {
      session.AddKind(std::make_unique<TBrowserExtensions>(*Extensions, *machine));
      session.AddKind(std::make_unique<TLeftovers>(*machine));
    }
    session.BeginLog();
    session.Run();
    session.EndLog(false);
    Found = session.Objects().size();
  }
};

void Report(const char* title, const bench::TRival& host, const bench::TRival& one,
            const bench::TRival& many, const TScanRun& hostRun, const TScanRun& manyRun) {
  const double h = host.Median(), o = one.Median(), m = many.Median();
  std::printf("%s\n", title);
  std::printf("  host scan            %9.2f ms  (found %zu)\n", h * 1e3, hostRun.Found);
  std::printf("  target, 1 profile    %9.2f ms  ratio to host %.2f\n", o * 1e3, o / h);
  std::printf("  target, %d profiles %9.2f ms  ratio to host %.2f (goal <= %d)  found %zu\n",
              kProfiles, m * 1e3, m / h, kProfiles, manyRun.Found);
  std::printf("  per profile          %9.2f ms  (%.2f x the host scan)\n", m * 1e3 / kProfiles,
              m / kProfiles / h);
}

}  // namespace
}  // namespace grendix

int main(int argc, char** argv) {
  using namespace grendix;
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  const std::string scratch = (fs::temp_directory_path() / "grendix-target-bench").string();
  fs::remove_all(scratch);
  const std::string many = scratch + "/many", one = scratch + "/one", home = scratch + "/home";
  const std::string few = scratch + "/few", crowd = scratch + "/crowd";
  MakeInstallation(many, kProfiles);
  MakeInstallation(one, 1);
  MakeInstallation(few, kFewProfiles);
  MakeInstallation(crowd, kManyProfiles);
  fs::create_directories(home + "/.config");
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);

  TTextList shipped;
  LoadDatabase(ExecutableFolder() + "tbdb.dat", shipped);
  TTextList longDatabase;
  FillLongDatabase(longDatabase, many);

  THost host;
  std::printf("%d interleaved runs each; every run a whole scan, the target opened afresh\n\n",
              rounds);
  for (const TTextList* database : {&shipped, &longDatabase}) {
    TScanRun hostRun{host, {stHost, ""}, *database};
    TScanRun oneRun{host, {stWindows, one}, *database};
    TScanRun manyRun{host, {stWindows, many}, *database};
    std::vector<bench::TRival> rivals = {
        {"host", [&] { hostRun.Scan(); }, {}},
        {"one", [&] { oneRun.Scan(); }, {}},
        {"many", [&] { manyRun.Scan(); }, {}},
    };
    bench::RunInterleaved(rivals, rounds);
    std::string title = database == &shipped ? "shipped database, " : "generated database, ";
    title += std::to_string(database->Count()) + " lines:";
    Report(title.c_str(), rivals[0], rivals[1], rivals[2], hostRun, manyRun);
    std::printf("\n");
  }

  // Fewer rounds: the larger installation takes seconds a scan.
  const int profileRounds = rounds < 3 ? rounds : 3;
  TScanRun fewRun{host, {stWindows, few}, shipped};
  TScanRun crowdRun{host, {stWindows, crowd}, shipped};
  TCpuTimes cpu[4];
  std::vector<bench::TRival> profiles = {
      {"1,000 profiles", cpu[0].Timed([&] { fewRun.Scan(); }), {}},
      {"10,000 profiles", cpu[1].Timed([&] { crowdRun.Scan(); }), {}},
      {"1,000 profiles, open only", cpu[2].Timed([&] { TTarget::OpenWindows(few); }), {}},
      {"10,000 profiles, open only", cpu[3].Timed([&] { TTarget::OpenWindows(crowd); }), {}},
  };
  bench::RunInterleaved(profiles, profileRounds);
  const double f = profiles[0].Median(), c = profiles[1].Median();
  const double fo = profiles[2].Median(), co = profiles[3].Median();
  std::printf("shipped database, %d interleaved runs:\n", profileRounds);
  std::printf("  target, %6d profiles %9.1f ms  found %zu  (opening it alone %.1f ms)\n",
              kFewProfiles, f * 1e3, fewRun.Found, fo * 1e3);
  std::printf(
      "  target, %6d profiles %9.1f ms  found %zu  (opening it alone %.1f ms)  ratio %.2f (goal "
      "<= 10), opening alone %.2f\n",
      kManyProfiles, c * 1e3, crowdRun.Found, co * 1e3, c / f, co / fo);
  std::printf(
      "  processor time: %.1f against %.1f ms, ratio %.2f; opening alone %.1f against %.1f ms, "
      "ratio %.2f\n",
      cpu[0].Median() * 1e3, cpu[1].Median() * 1e3, cpu[1].Median() / cpu[0].Median(),
      cpu[2].Median() * 1e3, cpu[3].Median() * 1e3, cpu[3].Median() / cpu[2].Median());
  std::printf(
      "  SOFTWARE hive: %.1f against %.1f MB\n",
      static_cast<double>(fs::file_size(few + "/Windows/System32/config/SOFTWARE")) / 1e6,
      static_cast<double>(fs::file_size(crowd + "/Windows/System32/config/SOFTWARE")) / 1e6);

  const TExtensionList extensions = LoadExtensionList(ExecutableFolder() + "extdb.dat");
  TScanRun fewEvery{host, {stWindows, few}, shipped, &extensions};
  TScanRun crowdEvery{host, {stWindows, crowd}, shipped, &extensions};
  TCpuTimes everyCpu[2];
  std::vector<bench::TRival> every = {
      {"1,000 profiles, every kind", everyCpu[0].Timed([&] { fewEvery.Scan(); }), {}},
      {"10,000 profiles, every kind", everyCpu[1].Timed([&] { crowdEvery.Scan(); }), {}},
  };
  bench::RunInterleaved(every, profileRounds);
  const double fe = every[0].Median(), ce = every[1].Median();
  std::printf("every kind (folders, browser extensions with %zu listed, leftovers):\n",
              extensions.Count());
  std::printf("  target, %6d profiles %9.1f ms  found %zu\n", kFewProfiles, fe * 1e3,
              fewEvery.Found);
  std::printf("  target, %6d profiles %9.1f ms  found %zu  ratio %.2f (goal <= 10)\n",
              kManyProfiles, ce * 1e3, crowdEvery.Found, ce / fe);
  std::printf("  processor time: %.1f against %.1f ms, ratio %.2f\n", everyCpu[0].Median() * 1e3,
              everyCpu[1].Median() * 1e3, everyCpu[1].Median() / everyCpu[0].Median());
  fs::remove_all(scratch);
  return 0;
}
