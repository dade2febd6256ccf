/*
 * Looks up entries of the WellKnownValues table, either by folder or by root, key and name. It
 * reads a well-known folder through the SystemFolders registry look-up and turns a raised read
 * error into empty text only for entries marked EmptyOnFailure. WindowsDrive cuts the drive or
 * share part off a Windows folder path.
 */
#include "platform/TemplateValues.h"

#include "core/AnsiText.h"

#include <exception>

namespace grendix {

const TWellKnownValue& WellKnownValue(TWellKnownFolder folder) {
  for (const TWellKnownValue& value : WellKnownValues)
    if (value.Folder == folder) return value;
  return WellKnownValues[0];  // every folder has its entry
}

const TWellKnownValue* FindWellKnownValue(TRegistryRoot root, std::string_view key,
                                          std::string_view name) {
  for (const TWellKnownValue& value : WellKnownValues)
    if (value.Root == root && SameText(value.Key, key) && SameText(value.Name, name)) return &value;
  return nullptr;
}

bool EmptyOnReadFailure(std::string_view name) {
  for (const TWellKnownValue& value : WellKnownValues)
    if (value.EmptyOnFailure && SameText(value.Name, name)) return true;
  return false;
}

std::string WellKnownFolder(SystemFolders& folders, TWellKnownFolder folder) {
  const TWellKnownValue& value = WellKnownValue(folder);
  // Only errors derived from std::exception are caught, and for an entry without EmptyOnFailure
  // the same error is rethrown unchanged.
  try {
    return folders.RegistryString(value.Root, value.Key, value.Name);
  } catch (const std::exception&) {
    if (value.EmptyOnFailure) return std::string();
    throw;
  }
}

std::string ProgramFilesFolder(SystemFolders& folders) {
  return WellKnownFolder(folders, wkProgramFiles);
}

std::string LocalAppDataFolder(SystemFolders& folders) {
  return WellKnownFolder(folders, wkLocalAppData);
}

std::string CommonFilesFolder(SystemFolders& folders) {
  return WellKnownFolder(folders, wkCommonFiles);
}

std::string WindowsDrive(const std::string& windowsFolder) {
  // A drive-letter path such as "C:\Windows" gives "C:".
  if (windowsFolder.size() >= 2 && windowsFolder[1] == ':') return windowsFolder.substr(0, 2);
  if (windowsFolder.rfind("\\\\", 0) == 0) {
    // "\\server\share\..." gives "\\server\share".
    size_t server = windowsFolder.find('\\', 2);
    // With no separator after the server name ("\\srv") or after the share name ("\\srv\share")
    // the whole text is the drive. For "\\srv\share\Windows" the separators stand at 5 and 11,
    // giving "\\srv\share".
    if (server == std::string::npos) return windowsFolder;
    size_t share = windowsFolder.find('\\', server + 1);
    return share == std::string::npos ? windowsFolder : windowsFolder.substr(0, share);
  }
  // A relative or otherwise unrecognized folder has no drive part.
  return std::string();
}

}  // namespace grendix
