// grendix-scan: the scan of the main window without a window, for automation.
//
//   grendix-scan [--db FILE] [--values FILE] [--root DIR]
//   grendix-scan --quarantine
//   grendix-scan --restore ID
//
// Exit status: 0 nothing found, 1 objects found, 2 error (message on stderr).

#include "app/ConsoleScanView.h"

#include "app/Host.h"
#include "app/ProcessState.h"
#include "quarantine/Quarantine.h"
#include "app/ScanCommands.h"
#include "database/Database.h"
#include "platform/ExecutableFolder.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

namespace grendix {
namespace {

constexpr const char* kUsage =
    "usage: grendix-scan [--db FILE] [--values FILE] [--root DIR]\n"
    "       grendix-scan --quarantine\n"
    "       grendix-scan --restore ID\n";

struct TArguments {
  THostOptions Host;
  std::string Database;
  bool ListQuarantine = false;
  std::string RestoreId;
};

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
    else
      throw EGrendixError("unknown argument: " + arg + "\n" + kUsage);
  }
  if (!args.Host.DriveRoot.empty() && !std::filesystem::is_directory(args.Host.DriveRoot))
    throw EGrendixError("--root " + args.Host.DriveRoot + " is not a folder");
  return args;
}

int ListQuarantine(THost& host) {
  TQuarantine quarantine(TQuarantine::FolderIn(host.SettingsFolder()));
  for (const TQuarantineRecord& record : quarantine.List())
    std::cout << record.Id << '\t' << record.Path << '\t' << record.DisplayName << "\t"
              << record.Size << "\n";
  return 0;
}

int Scan(THost& host, const std::string& databaseArgument) {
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
  TScanCommands(state, view, services).Button1Click();
  return state.FoundCount > 0 ? 1 : 0;
}

int Run(int argc, char** argv) {
  TArguments args = Parse(argc, argv);
  THost host(args.Host);
  if (args.ListQuarantine) return ListQuarantine(host);
  if (!args.RestoreId.empty()) {
    TQuarantine(TQuarantine::FolderIn(host.SettingsFolder())).Restore(args.RestoreId);
    return 0;
  }
  return Scan(host, args.Database);
}

}  // namespace
}  // namespace grendix

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  try {
    return grendix::Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "grendix-scan: %s\n", grendix::ErrorMessage(e).c_str());
    return 2;
  }
}
