// A scan of a 64-bit Windows installation with 20 user profiles (its hives made here) against
// one scan of the host, with the shipped database and with one of 10,000 lines, each a whole
// scan through the scan commands (the target read afresh, rows, log saved), in interleaved runs.
// A target scan expands every line once per profile and registry view, so linear work is 20x
// the host's; the goal is to stay at or below that. A whole scan also writes the last-scan record
// and the log (each flushed to disk), which weighs on small databases, so the expansion and
// folder test alone are compared too: a fresh target scan's look-ups against the host's template
// expander and folder snapshot over the same lines.
//
//   build/dev/bin/target_scan_bench [ROUNDS]

#include "app/ConsoleScanView.h"
#include "app/Host.h"
#include "app/ScanCommands.h"
#include "app/TargetScan.h"
#include "database/Database.h"
#include "database/TemplateExpander.h"
#include "platform/ExecutableFolder.h"
#include "platform/FolderSnapshot.h"
#include "targets/HiveBuilder.h"

#include "../common/Interleaved.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using test::THiveBuilder;

constexpr int kProfiles = 20;
constexpr int kLongLines = 10000;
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
    THiveBuilder hive(root + "/Windows/System32/config/SOFTWARE");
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
    hive.Commit();
  }
  for (int i = 0; i < profiles; ++i) {
    const std::string profile = root + "/Users/" + UserName(i);
    fs::create_directories(profile + "/AppData/Roaming/BabylonToolbar");
    fs::create_directories(profile + "/AppData/Local/Temp");
    THiveBuilder hive(profile + "/NTUSER.DAT");
    hive.SetString(ShellFolders, "AppData", "%USERPROFILE%\\AppData\\Roaming", true);
    hive.SetString(ShellFolders, "Local AppData", "%USERPROFILE%\\AppData\\Local", true);
    hive.Commit();
  }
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

struct TScanRun {
  std::unique_ptr<THost> Host;
  TProcessState State;
  std::FILE* Sink = std::fopen("/dev/null", "w");
  std::unique_ptr<TConsoleScanView> View;
  TNeverAsk Boxes;
  TScanServices Services;

  TScanRun(const THostOptions& options, const TTextList& database) {
    Host = std::make_unique<THost>(options);
    State.DatabaseLines = database;
    View = std::make_unique<TConsoleScanView>(Sink);
    Services = Host->ScanServices(Boxes);
    Services.OpenLog = [] {};
  }
  ~TScanRun() { std::fclose(Sink); }
  void Scan() { TScanCommands(State, *View, Services).Button1Click(); }
};

void Report(const char* title, const bench::TRival& host, const bench::TRival& one,
            const bench::TRival& many, const TScanRun& hostRun, const TScanRun& manyRun) {
  const double h = host.Median(), o = one.Median(), m = many.Median();
  std::printf("%s\n", title);
  std::printf("  host scan            %9.2f ms  (found %d)\n", h * 1e3, hostRun.State.FoundCount);
  std::printf("  target, 1 profile    %9.2f ms  ratio to host %.2f\n", o * 1e3, o / h);
  std::printf("  target, %d profiles %9.2f ms  ratio to host %.2f (goal <= %d)  found %d\n",
              kProfiles, m * 1e3, m / h, kProfiles, manyRun.State.FoundCount);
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
  MakeInstallation(many, kProfiles);
  MakeInstallation(one, 1);
  fs::create_directories(home + "/.config");
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);

  TTextList shipped;
  LoadDatabase(ExecutableFolder() + "tbdb.dat", shipped);
  TTextList longDatabase;
  FillLongDatabase(longDatabase, many);

  THostOptions hostOptions, oneOptions, manyOptions;
  oneOptions.Target = {stWindows, one};
  manyOptions.Target = {stWindows, many};
  std::printf("%d interleaved runs each; every run a whole scan\n\n", rounds);
  for (const TTextList* database : {&shipped, &longDatabase}) {
    TScanRun hostRun(hostOptions, *database), oneRun(oneOptions, *database),
        manyRun(manyOptions, *database);
    std::vector<bench::TRival> rivals = {
        {"host", [&] { hostRun.Scan(); }, {}},
        {"one", [&] { oneRun.Scan(); }, {}},
        {"many", [&] { manyRun.Scan(); }, {}},
    };
    bench::RunInterleaved(rivals, rounds);
    std::string title = database == &shipped ? "shipped database, " : "generated database, ";
    title += std::to_string(database->Count()) + " lines:";
    Report(title.c_str(), rivals[0], rivals[1], rivals[2], hostRun, manyRun);

    std::vector<std::string> templates;
    for (int i = 0; i < database->Count(); ++i) templates.push_back(database->Name(i));
    size_t found = 0;
    std::vector<bench::TRival> lookUps = {
        {"host",
         [&] {
           TTemplateExpander expander(hostRun.Host->TemplateFolders());
           TFolderSnapshot folders;
           for (const std::string& t : templates) found += folders.IsFolder(expander.Expand(t));
         },
         {}},
        {"one",
         [&] {
           TTargetScan scan(oneOptions.Target);
           for (const std::string& t : templates) found += scan.Find(t).Objects.size();
         },
         {}},
        {"many",
         [&] {
           TTargetScan scan(manyOptions.Target);
           for (const std::string& t : templates) found += scan.Find(t).Objects.size();
         },
         {}},
    };
    bench::RunInterleaved(lookUps, rounds);
    Report("  expansion and folder test only (the target opened afresh each run):", lookUps[0],
           lookUps[1], lookUps[2], hostRun, manyRun);
    std::printf("\n");
  }
  fs::remove_all(scratch);
  return 0;
}
