#include "quarantine/ProtectedFolders.h"

#include "fs/TreeWalk.h"
#include "core/Errors.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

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

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

std::string LexicallyClean(const std::string& path) {
  std::string absolute = path.empty() || path[0] != '/' ? CurrentDirectory() + "/" + path : path;
  std::vector<std::string> parts;
  std::stringstream stream(absolute);
  std::string part;
  while (std::getline(stream, part, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
  }
  std::string result;
  for (const std::string& each : parts) result += "/" + each;
  return result.empty() ? std::string("/") : result;
}

std::vector<std::string> HomeFolders() {
  std::vector<std::string> homes;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    homes.push_back(home);
  if (const passwd* entry = ::getpwuid(::geteuid());
      entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir != '\0')
    homes.push_back(entry->pw_dir);
  return homes;
}

}  // namespace

std::string CanonicalFolder(const std::string& path) {
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    std::string result(resolved);
    std::free(resolved);
    return result;
  }
  return LexicallyClean(path);
}

std::string CanonicalObjectPath(const std::string& path) {
  if (path == "/") return path;
  auto [parent, name] = SplitPath(path);
  char* resolved = ::realpath(parent.c_str(), nullptr);
  if (resolved == nullptr)
    throw EInOutError(SystemErrorText("cannot resolve " + parent, errno), errno);
  std::string result(resolved);
  std::free(resolved);
  return result == "/" ? "/" + name : result + "/" + name;
}

std::string ProtectedFolderWithin(const std::string& objectPath,
                                  const std::vector<std::string>& protectedFolders) {
  for (const std::string& folder : protectedFolders) {
    if (objectPath == "/" || folder == objectPath ||
        (folder.size() > objectPath.size() &&
         folder.compare(0, objectPath.size(), objectPath) == 0 && folder[objectPath.size()] == '/'))
      return folder;
  }
  return std::string();
}

std::vector<std::string> ProtectedFolders(SystemFolders& folders,
                                          const std::string& settingsFolder) {
  std::vector<std::string> found = {"/", settingsFolder, folders.WindowsFolder(),
                                    folders.SystemFolder(), folders.TempFolder()};
  for (const std::string& home : HomeFolders()) found.push_back(home);
  for (int csidl : TemplateCsidls) found.push_back(folders.SpecialFolder(csidl));
  const std::string machineKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  found.push_back(folders.RegistryString(rrLocalMachine, machineKey, "ProgramFilesDir"));
  found.push_back(folders.RegistryString(rrLocalMachine, machineKey, "CommonFilesDir"));
  found.push_back(folders.RegistryString(
      rrCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
      "Local AppData"));

  std::vector<std::string> result;
  for (const std::string& folder : found)
    if (!folder.empty()) result.push_back(CanonicalFolder(folder));
  std::sort(result.begin(), result.end());
  result.erase(std::unique(result.begin(), result.end()), result.end());
  return result;
}

}  // namespace grendix
