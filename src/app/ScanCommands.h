#pragma once

#include "app/ProcessState.h"
#include "app/ScanServices.h"
#include "app/ScanView.h"

#include <string>

namespace grendix {

// The scan and clean commands of the main window. TForm1's Button1Click, Button2Click, scan and
// clean forward here. Errors are not caught: they end the command and reach the caller's
// general error report.
class TScanCommands {
 public:
  TScanCommands(TProcessState& state, TScanView& view, TScanServices& services)
      : FState(state), FView(view), FServices(services) {}

  void Button1Click();  // start a scan, or offer to end the running one
  void scan();
  void Button2Click();  // ask, then clean
  void clean();

 private:
  void AskToAbort();
  void StartScan();
  void BeginLog();
  void ClearResults();
  void ExamineLine(int index);
  void AddFound(const std::string& name, const std::string& pathTemplate,
                const TFoundObject& object);
  // The ending after a confirmed abort.
  void EndAborted();
  // The ending after every line was examined; true when the user chose to clean at once.
  bool EndComplete();
  // The outcome's notices, then the log saved and opened.
  void EndWithoutClean();
  void BackToIdle();

  void AddLog(std::string line);
  void AddSummaryLog();
  std::string LastScanText();
  void RemoveTickedObjects();

  TProcessState& FState;
  TScanView& FView;
  TScanServices& FServices;
  bool FScanActive = false;  // a start request of this object is on the stack
};

}  // namespace grendix
