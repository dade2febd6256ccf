#pragma once

#include "app/ProcessState.h"
#include "app/ScanServices.h"
#include "app/ScanView.h"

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
  void AddLog(std::string line);
  std::string LastScanText();
  void RemoveTickedObjects();

  TProcessState& FState;
  TScanView& FView;
  TScanServices& FServices;
  bool FScanActive = false;  // the scan loop of this command is on the stack
};

}  // namespace grendix
