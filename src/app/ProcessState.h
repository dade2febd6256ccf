#pragma once

#include "core/TextList.h"
#include "database/DatabaseLoad.h"

#include <cstdint>

namespace grendix {

// The process-wide state the scan works on, owned by the main window's module for the whole run.
// The lists are declared (so created, and freed) in the order DatabaseLines, FoundObjects, ScanLog.
struct TProcessState {
  TTextList DatabaseLines;
  // How DatabaseLines were loaded at start-up; a scan without signatures reports it at its end.
  TDatabaseLoad Database;
  TTextList
      FoundObjects;  // "path;display name;" per found object, row k of the found list = record k
  TTextList ScanLog;
  int32_t FoundCount = 0;
  bool ScanRunning = false;
  bool ScanAborted = false;
};

}  // namespace grendix
