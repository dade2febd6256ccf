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

}  // namespace

std::string SettingsFolder(SystemFolders& folders) {
  std::string appData = folders.SpecialFolder(CSIDL_APPDATA);
  for (const char* level :
       {"/Morvath", "/Morvath/Kestrune Grendix", "/Morvath/Kestrune Grendix/Settings"}) {
    std::string path = appData + level;
    if (IsExistingFolder(path)) continue;
    if (::mkdir(path.c_str(), 0777) != 0) {
      int code = errno;
      throw EInOutError(InOutErrorText(code), code);
    }
  }
  return appData + "/Morvath/Kestrune Grendix/Settings/";
}

}  // namespace grendix
