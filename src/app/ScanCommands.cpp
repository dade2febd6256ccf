#include "app/ScanCommands.h"

#include "core/Branding.h"
#include "database/ExtractField.h"
#include "quarantine/ObjectRemover.h"

#include <string>

namespace grendix {
namespace {

bool Consent(TScanServices& services, const std::string& text, const std::string& caption) {
  return services.Boxes->Show(text, caption, MB_ICONQUESTION | MB_YESNO) == IDYES;
}

void Notice(TScanServices& services, const std::string& text) {
  services.Boxes->Show(text, ApplicationTitle, MB_ICONINFORMATION);
}

// A record is "path;name;" and the name holds no ";", so the path is everything before the
// second-to-last ";" even when the folder's own name contains one.
std::string RecordPath(const std::string& record) {
  std::string body = record.substr(0, record.size() - (record.empty() ? 0 : 1));
  size_t cut = body.rfind(';');
  return cut == std::string::npos ? body : body.substr(0, cut);
}

// Sets FLAG for as long as it lives, also when an error leaves the scope.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TFlagScope() { FFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& FFlag;
};

}  // namespace

void TScanCommands::AddLog(std::string line) {
  FView.LogLineAdded(line);
  FState.ScanLog.Add(std::move(line));
}

void TScanCommands::AddSummaryLog() {
  AddLog(FServices.TimeText() + ": " + std::to_string(FState.FoundCount) +
         "  object(s) found on your computer!");
}

std::string TScanCommands::LastScanText() {
  std::string date = FServices.DateText();
  return date + " " + FServices.TimeText();
}

void TScanCommands::Button1Click() {
  FView.ShowScanPage();
  if (FState.ScanRunning) {
    AskToAbort();
    return;
  }
  // Until the started scan has taken its last step, a press would nest a second scan inside the
  // first (its message pumping and its ending's boxes run handlers); such a press is ignored.
  if (FScanActive) return;
  TFlagScope active(FScanActive);
  StartScan();
}

void TScanCommands::AskToAbort() {
  if (!Consent(FServices, "Do you wish to end current scan process?", "Grendix")) return;
  FView.SetProgressMarquee(false);
  FView.SetStatus("Done");
  FState.ScanAborted = true;
  FView.SetScanButtonCaption("Scan");
  FState.ScanRunning = false;
}

void TScanCommands::StartScan() {
  FState.ScanRunning = true;
  FState.ScanAborted = false;
  FView.SetStatus("Initializing...");
  FView.SetProgressMarquee(true);
  FView.SetScanButtonCaption("Abort");
  FView.SetCleanEnabled(false);
  try {
    scan();
  } catch (...) {
    // An error ends the scan early; the window goes back to idle so the next press starts a new
    // scan instead of asking to end one that no longer runs.
    FView.SetProgressMarquee(false);
    BackToIdle();
    throw;
  }
}

void TScanCommands::scan() {
  BeginLog();
  ClearResults();

  FView.SetStatus("Scanning...");
  FView.SetProgressMarquee(false);
  const int lineCount = FState.DatabaseLines.Count();
  FView.SetProgressMax(lineCount);
  for (int i = 0; i < lineCount && !FState.ScanAborted; ++i) ExamineLine(i);

  bool cleaned = false;
  if (FState.ScanAborted)
    EndAborted();
  else
    cleaned = EndComplete();
  if (!cleaned) EndWithoutClean();
  BackToIdle();
}

void TScanCommands::BeginLog() {
  FState.ScanLog.Clear();
  AddLog(std::string(BuildTitle) + " log.");
  FServices.WriteScanDate(LastScanText());
  FView.SetLastScan(LastScanText());
  std::string date = FServices.DateText();
  AddLog("Generated at: " + date + " on " + FServices.TimeText());
  AddLog(FServices.WindowsVersionText());
  if (FServices.TargetLogLines)
    for (std::string& line : FServices.TargetLogLines()) AddLog(std::move(line));
  AddLog("");
  AddLog(FServices.TimeText() + ": Scanning please wait...");
}

void TScanCommands::ClearResults() {
  FView.FoundListClear();
  FState.FoundObjects.Clear();
  FView.SetFoundCount(0);
  FView.SetCheckedCount(0);
  FState.FoundCount = 0;
}

void TScanCommands::ExamineLine(int index) {
  FView.SetCheckedCount(index);
  FView.SetProgressPosition(index);
  FView.ProcessMessages();

  const std::string pathTemplate = FState.DatabaseLines.Name(index);
  const std::string name = ExtractField(FState.DatabaseLines[index], 1, ";");
  if (FServices.FindObjects) {
    TFoundObjects found = FServices.FindObjects(pathTemplate);
    FView.SetStatusBar("Scanning " + found.Shown);
    for (const TFoundObject& object : found.Objects) AddFound(name, pathTemplate, object);
    return;
  }
  const std::string path = FServices.ExpandPathTemplate(pathTemplate);
  FView.SetStatusBar("Scanning " + path);
  if (!FServices.IsFolder(path)) return;
  AddFound(name, pathTemplate, {path, path, {}});
}

void TScanCommands::AddFound(const std::string& name, const std::string& pathTemplate,
                             const TFoundObject& object) {
  ++FState.FoundCount;
  FView.FoundListAdd(name, object.Location);
  FState.FoundObjects.Add(object.Location + ";" + name + ";");
  AddLog(FServices.TimeText() + ": Object found -> " + object.Location);
  FView.SetFoundCount(FState.FoundCount);
  if (FServices.ObjectFound) FServices.ObjectFound(name, pathTemplate, object);
}

void TScanCommands::EndAborted() {
  FView.SetProgressPosition(FView.ProgressMax());
  Notice(FServices, "Scan Process Aborted!");
  if (FState.FoundCount > 0) AddSummaryLog();
  AddLog(FServices.TimeText() + ": Scan Process Aborted!");
}

bool TScanCommands::EndComplete() {
  AddSummaryLog();
  if (FState.FoundCount == 0 ||
      !Consent(FServices,
               "You have " + std::to_string(FState.FoundCount) +
                   "  object(s) located on your computer, do you wish to clean them now?",
               ApplicationTitle))
    return false;
  FView.SetCleanEnabled(true);
  clean();
  return true;
}

void TScanCommands::EndWithoutClean() {
  if (FState.FoundCount == 0) {
    AddLog(FServices.TimeText() + ": Your system is clean!");
    Notice(FServices, "Your system is clean!");
  } else {
    FView.SetCleanEnabled(true);
    if (FState.ScanAborted) Notice(FServices, "Click on Clean button to remove located object(s)!");
  }
  FServices.SaveLog(FState.ScanLog);
  FServices.OpenLog();
}

void TScanCommands::BackToIdle() {
  FView.SetScanButtonCaption("Scan");
  FView.SetStatusBar(FServices.IdleStatusBar.empty() ? std::string(ApplicationTitle)
                                                     : FServices.IdleStatusBar);
  FState.ScanRunning = false;
}

void TScanCommands::Button2Click() {
  if (Consent(FServices, "Do you wish to clean located threats?", ApplicationTitle)) clean();
}

void TScanCommands::clean() {
  FView.SetStatus("Cleaning...");
  FView.SetProgressMarquee(false);
  FView.SetProgressMax(FView.FoundListCount());
  FState.ScanAborted = false;
  RemoveTickedObjects();
  FView.SetStatusBar("Done..");
  FView.SetStatus("Done...");
}

// Every ticked row's object goes to the remover; removed rows leave the list together with
// their records, and the log, with one line per object, is saved again. Messages are not pumped
// here, so nothing can change the list while its rows are walked.
void TScanCommands::RemoveTickedObjects() {
  const int rows = FView.FoundListCount();
  bool logged = false;
  int row = 0;
  // A long copy moves the bar within its object's step: for its time the bar counts hundredths
  // of objects.
  int shown = -1;
  int objectIndex = 0;
  FServices.Remover->SetProgress([&](std::uint64_t done, std::uint64_t total) {
    FView.SetCopyProgress(done, total);
    int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    if (percent == shown) return;
    if (shown < 0) FView.SetProgressMax(rows * 100);
    shown = percent;
    FView.SetProgressPosition(objectIndex * 100 + percent);
  });
  for (int position = 1; position <= rows; ++position) {
    objectIndex = position - 1;
    shown = -1;
    if (FView.FoundListChecked(row)) {
      const std::string record = FState.FoundObjects[row];
      const std::string path = RecordPath(record);
      TRemoveResult result = FServices.Remover->Remove(path, ExtractField(record, 1, ";"));
      if (result.Removed) {
        AddLog("Object removed -> " + path);
        FView.FoundListDelete(row);
        FState.FoundObjects.Delete(row);
        --row;
      } else {
        AddLog("Object not removed -> " + path + " (" + result.Reason + ")");
      }
      logged = true;
    }
    ++row;
    if (shown >= 0) FView.SetProgressMax(rows);
    FView.SetProgressPosition(position);
  }
  FServices.Remover->SetProgress({});
  if (logged) FServices.SaveLog(FState.ScanLog);
}

}  // namespace grendix
