// grendix-scan: the scan of the main window without a window, for automation.
//
// Exit status: 0 nothing found (or a command done), 1 objects found, 2 error (message on stderr).

#include "ScanArguments.h"
#include "app/ConsoleScanView.h"

#include "app/Host.h"
#include "app/ProcessState.h"
#include "quarantine/Quarantine.h"
#include "app/ScanCommands.h"
#include "core/Branding.h"
#include "core/TextList.h"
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

// Where the command line says the scan and the quarantine are; checked before anything runs.
void CheckRoot(const THostOptions& host) {
  if (!std::filesystem::is_directory(host.DriveRoot))
    throw EGrendixError("--root " + host.DriveRoot + " is not a folder");
}

int PrintVersion() {
  const std::string database = ExecutableFolder() + "tbdb.dat";
  std::cout << "grendix-scan (Kestrune Grendix) " GRENDIX_VERSION "\n"
            << "database version " << BuildDate << ": ";
  // The version names the database this build ships; whether it is in place says the rest.
  try {
    TTextList lines;
    if (!std::filesystem::is_regular_file(database)) throw EFOpenError(database);
    LoadDatabase(database, lines);
    std::cout << lines.Count() << " lines in " << database << "\n";
  } catch (const std::exception& error) {
    std::cout << "not loaded (" << error.what() << ")\n";
  }
  return 0;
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

int Restore(THost& host, const std::string& id) {
  TQuarantine quarantine(TQuarantine::FolderIn(host.SettingsFolder()));
  std::string path;
  for (const TQuarantineRecord& record : quarantine.List())
    if (record.Id == id) path = record.Path;
  quarantine.Restore(id);
  std::cout << "restored " << id << " to " << path << "\n";
  return 0;
}

int Run(const TScanArguments& args) {
  switch (args.Action) {
    case saHelp:
      std::cout << ScanSynopsis << ScanHelp;
      return 0;
    case saVersion:
      return PrintVersion();
    default:
      break;
  }
  CheckRoot(args.Host);
  THost host(args.Host);
  switch (args.Action) {
    case saListQuarantine:
      return ListQuarantine(host);
    case saRestore:
      return Restore(host, args.RestoreId);
    default:
      return Scan(host, args.Database);
  }
}

}  // namespace
}  // namespace grendix

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  try {
    const int code = grendix::Run(grendix::ParseScanArguments({argv + 1, argv + argc}));
    std::cout.flush();
    if (!std::cout) throw grendix::EGrendixError("cannot write to standard output");
    return code;
  } catch (const grendix::EScanUsage& e) {
    std::fprintf(stderr, "grendix-scan: %s\n%s", e.what(), grendix::ScanSynopsis);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "grendix-scan: %s\n", grendix::ErrorMessage(e).c_str());
    return 2;
  }
}
