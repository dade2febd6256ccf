// grendix-scan: the scan of the main window without a window, for automation.
//
//   grendix-scan [--db FILE] [--values FILE] [--root DIR] [--clean]
//   grendix-scan --quarantine
//   grendix-scan --restore ID
//   grendix-scan --delete ID
//
// Exit status: 0 nothing found, 1 objects found (with --clean: every one quarantined), 3 with
// --clean: at least one object left in place, 2 error (message on stderr).

#include "app/ConsoleScanView.h"

#include "app/Host.h"
#include "app/ProcessState.h"
#include "app/ScanCommands.h"
#include "database/Database.h"
#include "platform/ExecutableFolder.h"
#include "quarantine/Quarantine.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace grendix {
namespace {

constexpr const char* kUsage =
    "usage: grendix-scan [--db FILE] [--values FILE] [--root DIR] [--clean]\n"
    "       grendix-scan --quarantine\n"
    "       grendix-scan --restore ID\n"
    "       grendix-scan --delete ID\n";

struct TArguments {
  THostOptions Host;
  std::string Database;
  bool ListQuarantine = false;
  bool Clean = false;
  std::optional<std::string> RestoreId;
  std::optional<std::string> DeleteId;
};

// Options that cannot go together are refused rather than one of them silently ignored.
void RefuseConflicts(const TArguments& args) {
  const int quarantineCommands =
      args.ListQuarantine + args.RestoreId.has_value() + args.DeleteId.has_value();
  if (quarantineCommands > 1)
    throw EGrendixError("--quarantine, --restore and --delete cannot go together\n" +
                        std::string(kUsage));
  if (quarantineCommands > 0 && (args.Clean || !args.Database.empty()))
    throw EGrendixError("--clean and --db belong to a scan, not to the quarantine\n" +
                        std::string(kUsage));
  if ((args.RestoreId && args.RestoreId->empty()) || (args.DeleteId && args.DeleteId->empty()))
    throw EGrendixError("an empty id names no quarantined object");
}

TArguments Parse(int argc, char** argv) {
  TArguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw EGrendixError(arg + " needs a value\n" + kUsage);
      return argv[++i];
    };
    if (arg == "--db")
      args.Database = value();
    else if (arg == "--values")
      args.Host.ValuesFile = value();
    else if (arg == "--root")
      args.Host.DriveRoot = value();
    else if (arg == "--quarantine")
      args.ListQuarantine = true;
    else if (arg == "--restore")
      args.RestoreId = value();
    else if (arg == "--delete")
      args.DeleteId = value();
    else if (arg == "--clean")
      args.Clean = true;
    else
      throw EGrendixError("unknown argument: " + arg + "\n" + kUsage);
  }
  RefuseConflicts(args);
  if (!args.Host.DriveRoot.empty() && !std::filesystem::is_directory(args.Host.DriveRoot))
    throw EGrendixError("--root " + args.Host.DriveRoot + " is not a folder");
  return args;
}

// One line per entry: id, state, where it lies, where it came from, name, size.
int ListQuarantine(THost& host) {
  TQuarantine quarantine(TQuarantine::FolderIn(host.SettingsFolder()));
  for (const std::string& problem : quarantine.Recover())
    std::cerr << "grendix-scan: cannot end an interrupted entry: " << problem << "\n";
  for (const TQuarantineRecord& record : quarantine.List())
    std::cout << record.Id << '\t' << record.State << '\t' << record.Place << '\t' << record.Path
              << '\t' << record.DisplayName << '\t' << record.Size << "\n";
  return 0;
}

int Scan(THost& host, const std::string& databaseArgument, bool clean) {
  TProcessState state;
  // As the window: the database beside the program is loaded when it is a file; one named on
  // the command line must exist.
  std::string database =
      databaseArgument.empty() ? ExecutableFolder() + "tbdb.dat" : databaseArgument;
  if (std::filesystem::is_regular_file(database))
    LoadDatabase(database, state.DatabaseLines);
  else if (!databaseArgument.empty())
    throw EFOpenError(database);

  TConsoleScanView view(stdout);
  TNeverAsk boxes;
  TScanServices services = host.ScanServices(boxes);
  services.OpenLog = [] {};
  TScanCommands commands(state, view, services);
  commands.Button1Click();
  if (!clean || state.FoundCount == 0) return state.FoundCount > 0 ? 1 : 0;
  // The window's clean: every object that goes leaves the list, so what stays was left.
  commands.clean();
  return view.List1Count() == 0 ? 1 : 3;
}

int Run(int argc, char** argv) {
  TArguments args = Parse(argc, argv);
  THost host(args.Host);
  if (args.ListQuarantine) return ListQuarantine(host);
  if (args.RestoreId) {
    TQuarantineRecord record =
        TQuarantine(TQuarantine::FolderIn(host.SettingsFolder())).Restore(*args.RestoreId);
    std::cout << "Restored " << record.Id << " to " << record.Path << "\n";
    return 0;
  }
  if (args.DeleteId) {
    TQuarantineRecord record =
        TQuarantine(TQuarantine::FolderIn(host.SettingsFolder())).Delete(*args.DeleteId);
    std::cout << "Deleted " << record.Id << " for good: " << record.Place << " (taken from "
              << record.Path << ")\n";
    return 0;
  }
  return Scan(host, args.Database, args.Clean);
}

}  // namespace
}  // namespace grendix

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  try {
    return grendix::Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "grendix-scan: %s\n", e.what());
    return 2;
  }
}
