#include "platform/TemplateValues.h"

#include <exception>

namespace grendix {

std::string ProgramFilesFolder(SystemFolders& folders) {
  return folders.RegistryString(rrLocalMachine, MachineVersionKey, "ProgramFilesDir");
}

std::string LocalAppDataFolder(SystemFolders& folders) {
  return folders.RegistryString(rrCurrentUser, ShellFoldersKey, "Local AppData");
}

std::string CommonFilesFolder(SystemFolders& folders) {
  try {
    return folders.RegistryString(rrLocalMachine, MachineVersionKey, "CommonFilesDir");
  } catch (const std::exception&) {
    return std::string();
  }
}

std::string WindowsDrive(const std::string& windowsFolder) {
  if (windowsFolder.size() >= 2 && windowsFolder[1] == ':') return windowsFolder.substr(0, 2);
  if (windowsFolder.rfind("\\\\", 0) == 0) {
    // "\\server\share\..." gives "\\server\share".
    size_t server = windowsFolder.find('\\', 2);
    if (server == std::string::npos) return windowsFolder;
    size_t share = windowsFolder.find('\\', server + 1);
    return share == std::string::npos ? windowsFolder : windowsFolder.substr(0, share);
  }
  return std::string();
}

}  // namespace grendix
