// grendix-scan: the scan of the main window without a window, for automation.
//
// Exit status: 0 nothing found (or a command done), 1 objects found (with --clean: every one
// quarantined), 3 with --clean: at least one object left in place, 2 error (message on stderr).

#include "ConsoleObserver.h"
#include "ConsoleProgress.h"
#include "QuarantineListing.h"
#include "ScanArguments.h"

#include "app/ExtensionListFile.h"
#include "app/Host.h"
#include "app/ScanDate.h"
#include "app/ScanLogFile.h"
#include "app/ScanReport.h"
#include "app/TargetListing.h"
#include "core/AtomicFile.h"
#include "core/Branding.h"
#include "core/TextList.h"
#include "database/Database.h"
#include "platform/ExecutableFolder.h"
#include "quarantine/Quarantine.h"
#include "scan/BrowserExtensions.h"
#include "scan/FolderSignatures.h"
#include "scan/Leftovers.h"
#include "scan/ScanSession.h"
#include "targets/TargetDiscovery.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <future>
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

// One line per entry, or JSON to JSONFILE ("-": standard output).
int ListQuarantine(THost& host, const std::string& jsonFile) {
  TQuarantine quarantine(TQuarantine::FolderIn(host.SettingsFolder()));
  for (const std::string& problem : quarantine.Recover())
    std::cerr << "grendix-scan: cannot end an interrupted entry: " << problem << "\n";
  const std::vector<TQuarantineRecord> records = quarantine.List();
  if (jsonFile.empty())
    std::cout << QuarantineTable(records);
  else if (jsonFile == "-")
    std::cout << QuarantineJson(records);
  else
    WriteOutputFile(jsonFile, QuarantineJson(records));
  return 0;
}

int ListTargets(const std::string& jsonFile) {
  const std::vector<TFoundTarget> targets = DiscoverTargets(TDiscoveryPlaces::FromEnvironment());
  if (jsonFile.empty()) {
    for (const TFoundTarget& target : targets) std::cout << TargetRecord(target);
    return 0;
  }
  const std::string text =
      TargetsJson(targets).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
      "\n";
  if (jsonFile == "-")
    std::cout << text;
  else
    WriteOutputFile(jsonFile, text);
  return 0;
}

int Scan(THost& host, const TScanArguments& args) {
  // As the window: the database beside the program is loaded when it is a file; one named on
  // the command line must exist.
  TTextList databaseLines;
  std::string database = args.Database.empty() ? ExecutableFolder() + "tbdb.dat" : args.Database;
  std::string loaded;
  if (std::filesystem::is_regular_file(database)) {
    LoadDatabase(database, databaseLines);
    loaded = database;
  } else if (!args.Database.empty()) {
    throw EFOpenError(database);
  }

  // The same for the list of unwanted browser extensions: without it they are not looked for.
  const std::string extensionFile =
      args.Extensions.empty() ? ExecutableFolder() + ExtensionListFileName : args.Extensions;
  std::error_code noFile;
  const bool haveExtensions = std::filesystem::is_regular_file(extensionFile, noFile);
  if (!haveExtensions && !args.Extensions.empty()) throw EFOpenError(extensionFile);
  // Unpacking it takes longer than the folder scan: it runs beside the scan until the browser
  // kind's first step needs it.
  std::shared_future<std::shared_ptr<const TExtensionList>> extensions;
  if (haveExtensions)
    extensions = std::async(std::launch::async, LoadExtensionListFile, extensionFile).share();

  // With the report on standard output the log goes to standard error, so each stays whole.
  TConsoleProgress progress = TConsoleProgress::OnStandardError(args.Quiet);
  TConsoleObserver observer(args.JsonFile == "-" ? stderr : stdout, &progress);
  std::unique_ptr<TMachine> machine = host.OpenMachine();
  const TScanTexts texts = host.ScanTexts();
  TTextList log;
  TScanSession session(*machine, texts, log, observer);
  session.AddKind(std::make_unique<TFolderSignatures>(databaseLines, *machine));
  TBrowserExtensions* browserKind = nullptr;
  if (extensions.valid()) {
    TBrowserScanPlaces places;
    places.EveryExtension = !args.JsonFile.empty();  // the report lists every extension
    auto kind = std::make_unique<TBrowserExtensions>(extensions, *machine, places);
    browserKind = kind.get();
    session.AddKind(std::move(kind));
  }
  // Last: it looks for what points into the objects the kinds before it found.
  session.AddKind(std::make_unique<TLeftovers>(*machine));

  WriteScanDate(host.Registry, texts.DateText() + " " + texts.TimeText());
  session.BeginLog();
  observer.StartScan(session.StepCount());
  session.Run();
  observer.Finish();
  session.EndLog(false);
  const bool cleaned = args.Clean && !session.Objects().empty();
  if (cleaned) CleanAllObjects(session, *host.RemoverFor(*machine), observer);
  SaveScanLog(log, host.Folders);

  if (!args.JsonFile.empty()) {
    TScanReport report;
    report.SetProgram("grendix-scan", GRENDIX_VERSION);
    report.SetDatabase(BuildDate, loaded, databaseLines.Count());
    report.SetMachine(*machine);
    report.SetObjects(session.Objects());
    if (browserKind) report.SetExtensions(browserKind->Installed());
    report.Write(args.JsonFile, stdout);
  }
  const std::vector<TFoundObject>& objects = session.Objects();
  if (cleaned)
    return std::all_of(objects.begin(), objects.end(),
                       [](const TFoundObject& o) { return o.Outcome && o.Outcome->Removed; })
               ? 1
               : 3;
  return objects.empty() ? 0 : 1;
}

int Restore(THost& host, const std::string& id) {
  // An object goes back with everything one clean took for it: its leftovers' entries too.
  const std::vector<TQuarantineRecord> records =
      TQuarantine(TQuarantine::FolderIn(host.SettingsFolder()), host.RemovalPolicy())
          .RestoreGroup(id);
  for (const TQuarantineRecord& record : records)
    std::cout << "Restored " << record.Id << " to " << record.Path << "\n";
  return 0;
}

int Delete(THost& host, const std::string& id) {
  std::string note;
  TQuarantineRecord record =
      TQuarantine(TQuarantine::FolderIn(host.SettingsFolder())).Delete(id, &note);
  std::cout << "Deleted " << record.Id << " for good: " << record.Place << " (taken from "
            << record.Path << ")\n";
  if (!note.empty()) std::cerr << "grendix-scan: " << note << "\n";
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
  if (args.Action == saListTargets) return ListTargets(args.JsonFile);
  CheckRoot(args.Host);
  THost host(args.Host);
  switch (args.Action) {
    case saListQuarantine:
      return ListQuarantine(host, args.JsonFile);
    case saRestore:
      return Restore(host, args.EntryId);
    case saDelete:
      return Delete(host, args.EntryId);
    default:
      return Scan(host, args);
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
