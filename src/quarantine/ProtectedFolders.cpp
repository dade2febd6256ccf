/*
 * Gathers "/", the settings folder, the home folders and every folder the host look-ups give into
 * one sorted list of canonical paths without repeats.
 */
#include "quarantine/ProtectedFolders.h"

#include "core/Path.h"
#include "platform/HostSystemFolders.h"
#include "platform/TemplateValues.h"

#include <algorithm>

namespace grendix {
namespace {

// The special folders the path templates and the scan-folder list look up.
constexpr int TemplateCsidls[] = {
    CSIDL_DESKTOP,
    CSIDL_PERSONAL,
    CSIDL_FAVORITES,
    CSIDL_STARTUP,
    CSIDL_RECENT,
    CSIDL_SENDTO,
    CSIDL_STARTMENU,
    CSIDL_DESKTOPDIRECTORY,
    CSIDL_TEMPLATES,
    CSIDL_COMMON_STARTMENU,
    CSIDL_COMMON_PROGRAMS,
    CSIDL_COMMON_STARTUP,
    CSIDL_COMMON_DESKTOPDIRECTORY,
    CSIDL_APPDATA,
    CSIDL_INTERNET_CACHE,
    CSIDL_COOKIES,
    CSIDL_HISTORY,
    CSIDL_COMMON_APPDATA,
    CSIDL_PROFILE,
};

}  // namespace

std::vector<std::string> ProtectedFolders(SystemFolders& folders,
                                          const std::string& settingsFolder) {
  std::vector<std::string> found = {"/", settingsFolder, folders.WindowsFolder(),
                                    folders.SystemFolder(), folders.TempFolder()};
  for (const std::string& home : HomeFolders()) found.push_back(home);
  for (int csidl : TemplateCsidls) found.push_back(folders.SpecialFolder(csidl));
  // WellKnownFolder raises for entries without EmptyOnFailure, so a failed program-files or
  // local-application-data read ends the whole call.
  for (const TWellKnownValue& value : WellKnownValues)
    found.push_back(WellKnownFolder(folders, value.Folder));

  std::vector<std::string> result;
  // Empty results are dropped before canonicalizing. Sorting first lets unique remove every
  // repeat, including two spellings with one canonical form.
  for (const std::string& folder : found)
    if (!folder.empty()) result.push_back(CanonicalFolder(folder));
  std::sort(result.begin(), result.end());
  result.erase(std::unique(result.begin(), result.end()), result.end());
  return result;
}

}  // namespace grendix
