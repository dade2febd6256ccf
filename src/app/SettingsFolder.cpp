#include "app/SettingsFolder.h"

#include "app/ErrorReport.h"
#include "core/Errors.h"

#include <sys/stat.h>
#include <cerrno>

namespace grendix {
namespace {

bool IsExistingFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

void CreateFolder(const std::string& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) != 0) {
    int code = errno;
    throw EInOutError(InOutErrorText(code), code, path);
  }
}

// Windows always has its application-data folder; a new Linux account may not have
// $XDG_CONFIG_HOME yet, and the XDG rules say to create it, private to the user.
void CreateApplicationDataFolder(const std::string& appData) {
  for (size_t slash = appData.find('/', 1);; slash = appData.find('/', slash + 1)) {
    std::string prefix = appData.substr(0, slash);
    if (!prefix.empty() && !Exists(prefix)) CreateFolder(prefix, 0700);
    if (slash == std::string::npos) return;
  }
}

}  // namespace

std::string SettingsFolder(SystemFolders& folders) {
  std::string appData = folders.SpecialFolder(CSIDL_APPDATA);
  if (!appData.empty() && !Exists(appData)) CreateApplicationDataFolder(appData);
  for (const char* level :
       {"/Morvath", "/Morvath/Kestrune Grendix", "/Morvath/Kestrune Grendix/Settings"}) {
    std::string path = appData + level;
    if (!IsExistingFolder(path)) CreateFolder(path, 0700);  // it holds the quarantine
  }
  return appData + "/Morvath/Kestrune Grendix/Settings/";
}

}  // namespace grendix
