// grendix-scan: the scan of the main window without a window, for automation.
//
// Exit status: 0 nothing found (or a command done), 1 objects found (with --clean: every one
// quarantined), 3 with --clean: at least one object left in place, 2 error (message on stderr),
// among them a signature database that cannot be read.

#include "ConsoleObserver.h"
#include "ConsoleProgress.h"
#include "QuarantineListing.h"
#include "ScanArguments.h"

#include "app/DatabaseVersionText.h"
#include "app/ExtensionListFile.h"
#include "app/Host.h"
#include "app/ScanDate.h"
#include "app/ScanLogFile.h"
#include "app/ScanReport.h"
#include "app/TargetListing.h"
#include "core/AtomicFile.h"
#include "core/Branding.h"
#include "core/TextList.h"
#include "database/DatabaseLoad.h"
#include "platform/ExecutableFolder.h"
#include "quarantine/Quarantine.h"
#include "scan/BrowserExtensions.h"
#include "scan/FolderSignatures.h"
#include "scan/Leftovers.h"
#include "scan/ScanSession.h"
#include "targets/TargetDiscovery.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace grendix {
namespace {

// Where the command line says the scan and the quarantine are; checked before anything runs.
void CheckRoot(const THostOptions& host) {
  if (!std::filesystem::is_directory(host.DriveRoot))
    throw EGrendixError("--root " + host.DriveRoot + " is not a folder");
}

int PrintVersion() {
  TTextList lines;
  const TDatabaseLoad load = LoadDatabaseFile(ExecutableFolder() + "tbdb.dat", lines);
  std::cout << "grendix-scan (Kestrune Grendix) " GRENDIX_VERSION "\n"
            << DatabaseVersionLine(load) << "\n";
  return 0;
}

// A report that could not be written would be lost with the whole scan: refused before it.
void CheckReportFile(const std::string& jsonFile) {
  if (jsonFile.empty() || jsonFile == "-") return;
  try {
    CheckOutputFile(jsonFile);
  } catch (const std::exception& error) {
    throw EGrendixError(ErrorMessage(error) + "; name a file in a folder you can write to (or -)");
  }
}

// What the run found and did, on standard error after the log.
void PrintSummary(const std::vector<TFoundObject>& objects, bool clean,
                  std::chrono::steady_clock::duration took) {
  size_t quarantined = 0;
  bool refused = false;
  for (const TFoundObject& object : objects) {
    if (object.Outcome && object.Outcome->Removed) ++quarantined;
    if (object.Outcome && object.Outcome->Reason.find("Permission denied") != std::string::npos)
      refused = true;
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", std::chrono::duration<double>(took).count());
  std::cerr << "grendix-scan: found " << objects.size() << ", quarantined " << quarantined
            << ", left in place " << objects.size() - quarantined << ", took " << seconds << " s\n";
  if (!clean && !objects.empty())
    std::cerr << "grendix-scan: run again with --clean to move them into the quarantine\n";
  if (refused)
    std::cerr << "grendix-scan: some objects belong to another user: run as root to quarantine "
                 "them\n";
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
  const auto started = std::chrono::steady_clock::now();
  const std::string startTime = FormatQuarantineTime(std::time(nullptr));
  CheckReportFile(args.JsonFile);
  // The window loads without a word and says so when the scan ends; here nothing is worth
  // scanning without the signatures, so the run ends before it starts.
  TTextList databaseLines;
  const std::string database =
      args.Database.empty() ? ExecutableFolder() + "tbdb.dat" : args.Database;
  const TDatabaseLoad load = LoadDatabaseFile(database, databaseLines);
  if (const std::string error = DatabaseLoadError(load); !error.empty()) throw EGrendixError(error);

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
  TConsoleObserver observer(args.Quiet             ? nullptr
                            : args.JsonFile == "-" ? stderr
                                                   : stdout,
                            &progress);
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
    report.SetStarted(startTime);
    report.SetDatabase(BuildDate, load.File, databaseLines.Count());
    report.SetMachine(*machine);
    report.SetObjects(session.Objects());
    if (browserKind) report.SetExtensions(browserKind->Installed());
    report.Write(args.JsonFile, stdout);
  }
  const std::vector<TFoundObject>& objects = session.Objects();
  if (!args.Quiet) PrintSummary(objects, args.Clean, std::chrono::steady_clock::now() - started);
  if (cleaned)
    return std::all_of(objects.begin(), objects.end(),
                       [](const TFoundObject& o) { return o.Outcome && o.Outcome->Removed; })
               ? 1
               : 3;
  return objects.empty() ? 0 : 1;
}

// What to do about a refused restore or delete, after what the quarantine said.
std::string NextStep(const std::string& refusal) {
  if (refusal.find("No quarantined object has the id") != std::string::npos)
    return refusal + "; grendix-scan --quarantine lists the IDs";
  if (refusal.find("something now stands at") != std::string::npos)
    return refusal + "; move it away first, then restore again";
  if (refusal.find("Permission denied") != std::string::npos)
    return refusal + "; run as the user it was taken from, or as root";
  return refusal;
}

// Runs STEP for every ID, on after a refusal; 0 when every one went through, else 2.
int ForEachId(const std::vector<std::string>& ids,
              const std::function<void(const std::string&)>& step) {
  int code = 0;
  for (const std::string& id : ids) {
    try {
      step(id);
    } catch (const EGrendixError& error) {
      std::cerr << "grendix-scan: " << NextStep(ErrorMessage(error)) << "\n";
      code = 2;
    }
  }
  return code;
}

void PrintRestored(const std::vector<TQuarantineRecord>& records, bool quiet) {
  if (quiet) return;
  for (const TQuarantineRecord& record : records)
    std::cout << "Restored " << record.Id << " to " << record.Path << "\n";
}

// Each ID with what was taken together with it; an ID that went back with an earlier one of the
// same object is not restored twice.
int Restore(THost& host, const TScanArguments& args) {
  TQuarantine quarantine = host.OpenQuarantine();
  std::set<std::string> restored;
  return ForEachId(args.EntryIds, [&](const std::string& id) {
    if (restored.count(id)) return;
    const std::vector<TQuarantineRecord> records = quarantine.RestoreGroup(id);
    for (const TQuarantineRecord& record : records) restored.insert(record.Id);
    PrintRestored(records, args.Quiet);
  });
}

int RestoreLast(THost& host, const TScanArguments& args) {
  TQuarantine quarantine = host.OpenQuarantine();
  const std::vector<TQuarantineRecord> records = quarantine.RestoreLastClean();
  if (records.empty())
    throw EGrendixError(
        "the quarantine holds nothing a clean took; grendix-scan --quarantine lists what it holds");
  PrintRestored(records, args.Quiet);
  return 0;
}

int Delete(THost& host, const TScanArguments& args) {
  TQuarantine quarantine(TQuarantine::FolderIn(host.SettingsFolder()));
  return ForEachId(args.EntryIds, [&](const std::string& id) {
    std::string note;
    TQuarantineRecord record = quarantine.Delete(id, &note);
    if (!args.Quiet)
      std::cout << "Deleted " << record.Id << " for good: " << record.Place << " (taken from "
                << record.Path << ")\n";
    if (!note.empty()) std::cerr << "grendix-scan: " << note << "\n";
  });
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
  CheckEveryUserAllowed(args, ::geteuid());
  CheckRoot(args.Host);
  THost host(args.Host);
  switch (args.Action) {
    case saListQuarantine:
      return ListQuarantine(host, args.JsonFile);
    case saRestore:
      return Restore(host, args);
    case saRestoreLast:
      return RestoreLast(host, args);
    case saDelete:
      return Delete(host, args);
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
