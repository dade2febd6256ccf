#pragma once

#include "core/TextList.h"
#include "platform/ShellOpen.h"
#include "platform/SystemFolders.h"

#include <string>

namespace grendix {

// SettingsFolder + "log.txt" (creating the settings folder's levels first).
std::string ScanLogPath(SystemFolders& folders);

// Replaces log.txt with the lines of LOG, CR LF after each, atomically. Throws EFCreateError
// "Cannot create file <full path>" with the old file intact, or the settings folder's EInOutError.
void SaveScanLog(const TTextList& log, SystemFolders& folders);

// Asks the shell to open log.txt, whether or not it exists; the outcome is not examined.
void OpenScanLog(TShellOpen& shell, SystemFolders& folders);

}  // namespace grendix
