#pragma once

#include "app/ProcessState.h"
#include "app/ScanServices.h"
#include "app/ScanView.h"
#include "scan/ScanSession.h"

#include <memory>
#include <string>

namespace grendix {

// The notice after a clean: how many ticked objects went into the quarantine and how many stayed.
std::string CleanSummaryText(int quarantined, int leftInPlace);

// The scan and clean commands of the main window: a scan session run on the window's thread
// with the window as its observer, and the clean of the rows the user left ticked. Errors are not
// caught: they end the command and reach the caller's general error report.
class TScanCommands : private TScanObserver {
 public:
  TScanCommands(TProcessState& state, TScanView& view, TScanServices& services)
      : FState(state), FView(view), FServices(services) {}
  ~TScanCommands() override;

  void StartOrAbortScan();  // start a scan, or offer to end the running one
  void Scan();
  void ConfirmAndClean();  // ask, then clean; nothing when no row is ticked
  void Clean();
  // The user ticked or unticked a row: Clean is available only while some row is ticked.
  void TicksChanged();

  // The last scan's session; null before the first.
  const TScanSession* Session() const { return FSession.get(); }

 private:
  void AskToAbort();
  void StartScan();
  void ClearResults();
  // Why the scan cannot vouch for a clean system (no signatures loaded); empty when it can.
  std::string DatabaseError() const;
  // The ending after a confirmed abort.
  void EndAborted(const std::string& databaseError);
  // The ending after every line was examined; true when the user chose to clean at once.
  bool EndComplete(const std::string& databaseError);
  // The outcome's notices, then the log saved and opened.
  void EndWithoutClean(const std::string& databaseError);
  std::string IdleStatusBar() const;
  void BackToIdle();
  std::string LastScanText();
  // Clean is available when ALLOWED and some row is ticked.
  void AllowClean(bool allowed);
  bool AnyTicked() const;
  struct TCleanCounts {
    int Quarantined = 0, LeftInPlace = 0;
  };
  TCleanCounts RemoveTickedObjects();

  // The window as the session's observer: one turn of message processing per step.
  void StepStarted(int index) override;
  void Examining(const std::string& shown) override;
  void ObjectFound(const TFoundObject& object) override;
  void ObjectInserted(const TFoundObject& object, size_t index) override;
  void LogLineAdded(const std::string& line) override;

  TProcessState& FState;
  TScanView& FView;
  TScanServices& FServices;
  std::unique_ptr<TMachine> FMachine;
  std::unique_ptr<TScanSession> FSession;
  bool FScanActive = false;  // a start request of this object is on the stack
  bool FCleaning = false;    // a clean hands the window turns: no scan or clean may nest in it
  bool FCleanAllowed = false;
};

}  // namespace grendix
