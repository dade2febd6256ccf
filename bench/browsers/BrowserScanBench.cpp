// A host scan with the shipped database, with and without the browser-extension kind, over a
// home with 5 browsers x 4 profiles x 30 extensions and the shipped list of unwanted extensions,
// in interleaved runs. Each Preferences file carries some 150 KB of other settings besides its
// extensions, as real ones do. The kind reads everything afresh in every run. The session alone
// (a folder scan of the shipped database takes well under a millisecond), then whole grendix-scan
// runs as a user starts them: a copy of the program beside the database only, against the
// program beside both files, with --json, which lists every extension, and over the same home
// with none of its extensions on the shipped list (a home as most are: nothing found, nothing
// more read). One installed extension in ten is listed otherwise, 60 found: far more than a real
// home has.
//
//   build/dev/bin/browser_scan_bench [ROUNDS] [keep]

#include "browsers/ExtensionList.h"
#include "database/Database.h"
#include "platform/ExecutableFolder.h"
#include "platform/HostSystemFolders.h"
#include "scan/BrowserExtensions.h"
#include "scan/FolderSignatures.h"
#include "scan/ScanSession.h"
#include "targets/HostMachine.h"

#include "../common/Interleaved.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>

namespace grendix {
namespace {

namespace fs = std::filesystem;

constexpr int kProfiles = 4;
constexpr int kExtensions = 30;
const char* const Browsers[] = {".config/google-chrome", ".config/chromium",
                                ".config/microsoft-edge", ".config/BraveSoftware/Brave-Browser",
                                ".config/vivaldi"};

void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A store-like ID from a number: 32 letters a to p.
std::string Id(int n) {
  std::string id(32, 'a');
  for (int i = 31; i >= 0 && n > 0; --i, n /= 16) id[static_cast<size_t>(i)] = char('a' + n % 16);
  return id;
}

void MakeHome(const std::string& home, const std::vector<std::string>& listedIds) {
  std::string otherSettings = "\"other\":{";
  for (int i = 0; i < 3000; ++i)
    otherSettings += (i ? "," : "") + std::string("\"site") + std::to_string(i) +
                     "\":{\"last_visit\":\"13350000000000000\",\"setting\":1}";
  otherSettings += "}";
  int n = 1;
  for (const char* browser : Browsers)
    for (int p = 0; p < kProfiles; ++p) {
      const std::string profile =
          home + "/" + browser + "/" + (p == 0 ? "Default" : "Profile " + std::to_string(p));
      std::string settings;
      for (int e = 0; e < kExtensions; ++e, ++n) {
        // One in ten is on the list, the rest are not.
        const std::string id =
            e % 10 == 0 ? listedIds[static_cast<size_t>(n) % listedIds.size()] : Id(n);
        settings += (settings.empty() ? "" : ",") + ("\"" + id + "\":{\"path\":\"" + id +
                                                     "/1.0_0\",\"location\":1,\"state\":1,"
                                                     "\"install_time\":\"13350000000000000\","
                                                     "\"granted_permissions\":{\"api\":[\"tabs\","
                                                     "\"storage\"],\"explicit_host\":[\"<all_"
                                                     "urls>\"]},\"was_installed_by_default\":"
                                                     "false}");
        Write(profile + "/Extensions/" + id + "/1.0_0/manifest.json",
              "{\"manifest_version\":3,\"name\":\"__MSG_name__\",\"default_locale\":\"en\","
              "\"version\":\"1.0\",\"permissions\":[\"tabs\",\"storage\",\"scripting\"],"
              "\"host_permissions\":[\"<all_urls>\"],\"background\":{\"service_worker\":"
              "\"bg.js\"}}");
        Write(profile + "/Extensions/" + id + "/1.0_0/_locales/en/messages.json",
              "{\"name\":{\"message\":\"Extension " + std::to_string(n) + "\"}}");
      }
      Write(profile + "/Preferences",
            "{" + otherSettings + ",\"extensions\":{\"settings\":{" + settings + "}}}");
    }
}

class TQuietObserver : public TScanObserver {};

}  // namespace
}  // namespace grendix

int main(int argc, char** argv) {
  using namespace grendix;
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
  TTextList database;
  LoadDatabase(ExecutableFolder() + "tbdb.dat", database);
  const TExtensionList list = LoadExtensionList(ExecutableFolder() + "extdb.dat");
  const std::vector<std::string> ids = list.Ids(bfChromium);
  std::vector<std::string> listed;
  for (size_t i = 0; i < ids.size() && listed.size() < 50; i += 37) listed.push_back(ids[i]);

  const std::string home = fs::temp_directory_path().string() + "/grendix-browser-bench";
  fs::remove_all(home);
  MakeHome(home, listed);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);

  THostSystemFolders folders;
  const TScanTexts texts{[] { return std::string("12/14/26"); },
                         [] { return std::string("01:00"); }, [] { return std::string("Linux"); }};
  TBrowserScanPlaces places;
  places.Homes.EveryLogin = false;  // the bench's home only
  size_t found = 0, installed = 0;
  // A home where none of the installed extensions is listed, as on most machines: the same
  // profiles against a list without their IDs.
  const TExtensionList unlisted;
  auto scan = [&](bool browsers, bool every, const TExtensionList& against) {
    THostMachine machine(folders, folders, "/");
    TTextList log;
    TQuietObserver observer;
    TScanSession session(machine, texts, log, observer);
    session.AddKind(std::make_unique<TFolderSignatures>(database, machine));
    TBrowserExtensions* kind = nullptr;
    if (browsers) {
      places.EveryExtension = every;
      auto added = std::make_unique<TBrowserExtensions>(against, machine, places);
      kind = added.get();
      session.AddKind(std::move(added));
    }
    session.BeginLog();
    session.Run();
    session.EndLog(false);
    if (kind && every) {
      found = session.Objects().size();
      installed = kind->Installed().size();
    }
  };
  std::vector<bench::TRival> rivals = {
      {"host scan, folders only", [&] { scan(false, false, list); }, {}},
      {"with browser extensions", [&] { scan(true, false, list); }, {}},
      {"with every extension for the report", [&] { scan(true, true, list); }, {}},
      {"with browser extensions, none listed", [&] { scan(true, false, unlisted); }, {}}};
  bench::RunInterleaved(rivals, rounds);
  std::printf(
      "%d database lines, %zu listed extensions; %zu extensions in %zu profiles, %zu found\n",
      database.Count(), list.Count(), installed, std::size(Browsers) * kProfiles, found);
  for (const bench::TRival& rival : rivals)
    std::printf("%-40s median %8.2f ms\n", rival.Name.c_str(), rival.Median() * 1e3);
  std::printf(
      "added by the browser kind: %.1f%%, with every extension %.1f%%, none listed %.1f%% (%zu "
      "interleaved runs each)\n",
      (rivals[1].Median() / rivals[0].Median() - 1) * 100,
      (rivals[2].Median() / rivals[0].Median() - 1) * 100,
      (rivals[3].Median() / rivals[0].Median() - 1) * 100, rivals[0].Seconds.size());

  // Whole runs: the program copied beside tbdb.dat alone looks for folders only.
  const std::string alone = home + "-bin";
  fs::remove_all(alone);
  fs::create_directories(alone);
  fs::copy_file(ExecutableFolder() + "grendix-scan", alone + "/grendix-scan");
  fs::copy_file(ExecutableFolder() + "tbdb.dat", alone + "/tbdb.dat");
  fs::permissions(alone + "/grendix-scan", fs::perms::owner_exec, fs::perm_options::add);
  // The same profiles, none of whose extensions is listed.
  const std::string unlistedHome = home + "-unlisted";
  fs::remove_all(unlistedHome);
  MakeHome(unlistedHome, {Id(1 << 30)});
  // CPU time of each run too (user and system, of the child): on a machine shared with other
  // work the wall-clock medians wander more than the work done. And the pages a run touched
  // first (minor faults): on a virtual machine each costs some microseconds, and they are much
  // of what a short run costs.
  std::vector<std::vector<double>> cpu(4), faults(4);
  auto run = [&](size_t rival, const std::string& program, const std::string& options,
                 const std::string& runHome) {
    struct rusage before {
    }, after{};
    ::getrusage(RUSAGE_CHILDREN, &before);
    const std::string command = "HOME='" + runHome + "' XDG_CONFIG_HOME='" + runHome +
                                "/.config' '" + program + "' --quiet " + options +
                                " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (status == -1 || WEXITSTATUS(status) > 1)
      std::fprintf(stderr, "failed (%d): %s\n", status, command.c_str());
    ::getrusage(RUSAGE_CHILDREN, &after);
    auto seconds = [](const struct rusage& r) {
      return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
             static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
    };
    cpu[rival].push_back(seconds(after) - seconds(before));
    faults[rival].push_back(static_cast<double>(after.ru_minflt - before.ru_minflt));
  };
  std::vector<bench::TRival> runs = {
      {"grendix-scan, folders only", [&] { run(0, alone + "/grendix-scan", "", home); }, {}},
      {"grendix-scan with browser extensions",
       [&] { run(1, ExecutableFolder() + "grendix-scan", "", home); },
       {}},
      {"grendix-scan --json, every extension",
       [&] {
         run(2, ExecutableFolder() + "grendix-scan", "--json " + home + "/report.json", home);
       },
       {}},
      {"grendix-scan, none of them listed",
       [&] { run(3, ExecutableFolder() + "grendix-scan", "", unlistedHome); },
       {}}};
  bench::RunInterleaved(runs, rounds);
  auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  for (size_t i = 0; i < runs.size(); ++i)
    std::printf("%-40s median %8.2f ms, CPU %8.2f ms, %5.0f pages touched\n", runs[i].Name.c_str(),
                runs[i].Median() * 1e3, median(cpu[i]) * 1e3, median(faults[i]));
  std::printf(
      "added by the browser kind: %.1f%% (CPU %.1f%%), with every extension %.1f%% "
      "(CPU %.1f%%), none listed %.1f%% (CPU %.1f%%)\n",
      (runs[1].Median() / runs[0].Median() - 1) * 100, (median(cpu[1]) / median(cpu[0]) - 1) * 100,
      (runs[2].Median() / runs[0].Median() - 1) * 100, (median(cpu[2]) / median(cpu[0]) - 1) * 100,
      (runs[3].Median() / runs[0].Median() - 1) * 100, (median(cpu[3]) / median(cpu[0]) - 1) * 100);
  fs::remove_all(alone);
  // "keep" after the rounds leaves the home for a profiler.
  if (argc > 2 && std::string(argv[2]) == "keep")
    std::printf("homes kept: %s, %s\n", home.c_str(), unlistedHome.c_str());
  else
    for (const std::string& made : {home, unlistedHome}) fs::remove_all(made);
  return 0;
}
