#include "app/ScanCommands.h"

#include "core/Branding.h"
#include "scan/BrowserExtensions.h"
#include "scan/FolderSignatures.h"

#include <chrono>
#include <string>
#include <vector>

namespace grendix {
namespace {

bool Consent(TScanServices& services, const std::string& text, const std::string& caption) {
  return services.Boxes->Show(text, caption, MB_ICONQUESTION | MB_YESNO) == IDYES;
}

void Notice(TScanServices& services, const std::string& text) {
  services.Boxes->Show(text, ApplicationTitle, MB_ICONINFORMATION);
}

void ErrorBox(TScanServices& services, const std::string& text) {
  services.Boxes->Show(text, ApplicationTitle, MB_ICONERROR | MB_OK);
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

std::string CleanSummaryText(int quarantined, int leftInPlace) {
  return std::to_string(quarantined) + " object(s) quarantined, " + std::to_string(leftInPlace) +
         " object(s) left in place.";
}

TScanCommands::~TScanCommands() = default;

std::string TScanCommands::LastScanText() {
  std::string date = FServices.Texts.DateText();
  return date + " " + FServices.Texts.TimeText();
}

void TScanCommands::StartOrAbortScan() {
  if (FCleaning) return;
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
  AllowClean(false);
  try {
    Scan();
  } catch (...) {
    // An error ends the scan early; the window goes back to idle so the next press starts a new
    // scan instead of asking to end one that no longer runs.
    FView.SetProgressMarquee(false);
    BackToIdle();
    throw;
  }
}

void TScanCommands::Scan() {
  // The last scan's objects go with its session; the machine is read afresh.
  FSession.reset();
  FMachine = FServices.OpenMachine();
  TScanObserver& observer = *this;
  FSession = std::make_unique<TScanSession>(*FMachine, FServices.Texts, FState.ScanLog, observer);
  FSession->AddKind(std::make_unique<TFolderSignatures>(FState.DatabaseLines, *FMachine));
  if (FServices.Extensions.valid())
    FSession->AddKind(std::make_unique<TBrowserExtensions>(FServices.Extensions, *FMachine));
  // Last: it looks for what points into the objects the kinds before it found.
  if (FServices.Leftovers) FSession->AddKind(FServices.Leftovers(*FMachine));

  FState.ScanLog.Clear();
  FServices.WriteScanDate(LastScanText());
  FView.SetLastScan(LastScanText());
  FSession->BeginLog();
  ClearResults();

  FView.SetStatus("Scanning...");
  FView.SetProgressMarquee(false);
  FView.SetProgressMax(FSession->StepCount());
  FSession->Run([this] { return FState.ScanAborted; });
  // What the last line showed is no longer being scanned while the ending's boxes are open.
  FView.SetStatusBar(IdleStatusBar());

  const std::string databaseError = DatabaseError();
  bool cleaned = false;
  if (FState.ScanAborted)
    EndAborted(databaseError);
  else
    cleaned = EndComplete(databaseError);
  if (!cleaned) EndWithoutClean(databaseError);
  BackToIdle();
}

std::string TScanCommands::DatabaseError() const {
  TDatabaseLoad load = FState.Database;
  load.Lines = FState.DatabaseLines.Count();
  return DatabaseLoadError(load);
}

void TScanCommands::ClearResults() {
  FView.FoundListClear();
  FState.FoundObjects.Clear();
  FView.SetFoundCount(0);
  FView.SetCheckedCount(0);
  FState.FoundCount = 0;
}

void TScanCommands::StepStarted(int index) {
  FView.SetCheckedCount(index);
  FView.SetProgressPosition(index);
  FView.ProcessMessages();
}

void TScanCommands::Examining(const std::string& shown) {
  FView.SetScanningStatus(shown);
}

void TScanCommands::ObjectFound(const TFoundObject& object) {
  ++FState.FoundCount;
  FView.FoundListAdd(object.Name, object.Location);
  FState.FoundObjects.Add(object.Location + ";" + object.Name + ";");
  FView.SetFoundCount(FState.FoundCount);
}

void TScanCommands::ObjectInserted(const TFoundObject& object, size_t index) {
  // Row k of the list stays the session's object k, as the clean takes them.
  ++FState.FoundCount;
  FView.FoundListInsert(static_cast<int>(index), object.Name, object.Location);
  FState.FoundObjects.Insert(static_cast<int>(index), object.Location + ";" + object.Name + ";");
  FView.SetFoundCount(FState.FoundCount);
}

void TScanCommands::LogLineAdded(const std::string& line) {
  FView.LogLineAdded(line);
}

void TScanCommands::EndAborted(const std::string& databaseError) {
  FView.SetProgressPosition(FView.ProgressMax());
  Notice(FServices, "Scan Process Aborted!");
  FSession->EndLog(true, databaseError);
}

bool TScanCommands::EndComplete(const std::string& databaseError) {
  FSession->EndLog(false, databaseError);
  // What was found is real, but the user must know the signatures' part of the scan is missing
  // before deciding about it.
  if (FState.FoundCount > 0 && !databaseError.empty()) ErrorBox(FServices, databaseError);
  if (FState.FoundCount == 0 ||
      !Consent(FServices,
               "You have " + std::to_string(FState.FoundCount) +
                   "  object(s) located on your computer, do you wish to clean them now?",
               ApplicationTitle))
    return false;
  AllowClean(true);
  Clean();
  return true;
}

void TScanCommands::EndWithoutClean(const std::string& databaseError) {
  if (FState.FoundCount == 0) {
    // Without signatures nothing could have been found: never a clean system.
    if (databaseError.empty())
      Notice(FServices, "Your system is clean!");
    else
      ErrorBox(FServices, databaseError);
  } else {
    AllowClean(true);
    if (FState.ScanAborted) Notice(FServices, "Click on Clean button to remove located object(s)!");
  }
  FServices.SaveLog(FState.ScanLog);
  FServices.OpenLog();
}

std::string TScanCommands::IdleStatusBar() const {
  return FServices.IdleStatusBar.empty() ? std::string(ApplicationTitle) : FServices.IdleStatusBar;
}

void TScanCommands::BackToIdle() {
  FView.SetScanButtonCaption("Scan");
  FView.SetStatusBar(IdleStatusBar());
  FState.ScanRunning = false;
}

void TScanCommands::AllowClean(bool allowed) {
  FCleanAllowed = allowed;
  FView.SetCleanEnabled(FCleanAllowed && AnyTicked());
}

bool TScanCommands::AnyTicked() const {
  for (int row = 0, rows = FView.FoundListCount(); row < rows; ++row)
    if (FView.FoundListChecked(row)) return true;
  return false;
}

void TScanCommands::TicksChanged() {
  if (!FCleaning) AllowClean(FCleanAllowed);
}

void TScanCommands::ConfirmAndClean() {
  // Nothing ticked, nothing to ask about.
  if (FCleaning || !AnyTicked()) return;
  if (Consent(FServices, "Do you wish to clean located threats?", ApplicationTitle)) Clean();
}

void TScanCommands::Clean() {
  FView.SetStatus("Cleaning...");
  FView.SetProgressMarquee(false);
  FView.SetProgressMax(FView.FoundListCount());
  FState.ScanAborted = false;
  TCleanCounts counts;
  if (FSession) {
    {
      TFlagScope cleaning(FCleaning);
      // Clean stays disabled while the clean hands the window its turns.
      FView.SetCleanEnabled(false);
      counts = RemoveTickedObjects();
    }
    AllowClean(true);
  }
  FView.SetStatusBar("Done..");
  FView.SetStatus("Done...");
  if (FSession) Notice(FServices, CleanSummaryText(counts.Quarantined, counts.LeftInPlace));
}

// The rows ticked when the clean starts go to the remover; removed rows leave the list together
// with their objects and records, a row left in place shows why, and the log, with one line per
// object, is saved again. A long copy hands the window a turn every few milliseconds, so its bar
// moves and a close is heard; ticks changed meanwhile do not change what this clean takes.
TScanCommands::TCleanCounts TScanCommands::RemoveTickedObjects() {
  TCleanCounts counts;
  std::vector<TFoundObject>& objects = FSession->Objects();
  const int rows = FView.FoundListCount();
  std::vector<bool> ticked(static_cast<size_t>(rows));
  for (int row = 0; row < rows; ++row)
    ticked[static_cast<size_t>(row)] = FView.FoundListChecked(row);
  std::unique_ptr<TObjectRemover> remover = FServices.RemoverFor(*FMachine);
  // A long copy moves the bar within its object's step: for its time the bar counts hundredths
  // of objects.
  int shown = -1;
  int objectIndex = 0;
  remover->SetProgress([&](std::uint64_t done, std::uint64_t total) {
    FView.SetCopyProgress(done, total);
    int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    if (percent != shown) {
      if (shown < 0) FView.SetProgressMax(rows * 100);
      shown = percent;
      FView.SetProgressPosition(objectIndex * 100 + percent);
    }
    FView.ProcessMessages();
  });
  bool logged = false;
  int row = 0;
  for (int position = 1; position <= rows; ++position, ++row) {
    objectIndex = position - 1;
    shown = -1;
    if (ticked[static_cast<size_t>(position - 1)] && static_cast<size_t>(row) < objects.size()) {
      const TRemoveResult& outcome =
          CleanObject(objects[static_cast<size_t>(row)], *remover, *FSession);
      if (outcome.Removed) {
        ++counts.Quarantined;
        FView.FoundListDelete(row);
        FState.FoundObjects.Delete(row);
        objects.erase(objects.begin() + row);
        --row;
      } else {
        ++counts.LeftInPlace;
        FView.FoundListLeftInPlace(row, outcome.Reason);
      }
      logged = true;
    }
    if (shown >= 0) FView.SetProgressMax(rows);
    FView.SetProgressPosition(position);
  }
  if (logged) FServices.SaveLog(FState.ScanLog);
  return counts;
}

}  // namespace grendix
