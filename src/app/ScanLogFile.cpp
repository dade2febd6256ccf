/*
 * Keeps the scan log at log.txt in the settings folder, saving and opening it through that one
 * path.
 */
#include "app/ScanLogFile.h"

#include "app/SettingsFolder.h"

namespace grendix {

std::string ScanLogPath(SystemFolders& folders) {
  return SettingsFolder(folders) + "log.txt";
}

void SaveScanLog(const TTextList& log, SystemFolders& folders) {
  log.SaveToFile(ScanLogPath(folders));
}

void OpenScanLog(TShellOpen& shell, SystemFolders& folders) {
  shell.Open(ScanLogPath(folders));
}

}  // namespace grendix
