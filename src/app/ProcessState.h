#pragma once

#include "core/TextList.h"

#include <cstdint>

namespace grendix {

// The process-wide state the scan works on, owned by the main window's module for the whole run.
// The lists are declared (so created, and freed) in the order DatabaseLines, FoundObjects, ScanLog.
struct TProcessState {
  TTextList DatabaseLines;
  TTextList
      FoundObjects;  // "path;display name;" per found object, row k of the found list = record k
  TTextList ScanLog;
  int32_t FoundCount = 0;
  bool ScanRunning = false;
  bool ScanAborted = false;
};

}  // namespace grendix
