/*
 * Turns a Windows command line into the paths it may start or name, and maps Windows paths onto
 * the files of a machine. CommandPaths takes the program part first and then scans the arguments
 * for full paths, with AddOnce trimming and deduplicating every result. The program part is the
 * quoted text when the line starts with a quote, else every blank-ended prefix, longest first.
 * ProfileVariables builds the variables that callers expand before CommandPaths sees a command.
 * ExistingPart and ExistingLinuxPart climb a path towards its root until some part resolves to a
 * real file or folder.
 */
#include "leftovers/CommandPaths.h"

#include "core/AnsiText.h"
#include "platform/SystemFolders.h"
#include "targets/TargetSystemFolders.h"

#include <algorithm>

namespace grendix {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A word qualifies only when DriveLetter accepts it and its third character is a separator, so
// "C:\x" counts while "C:x" does not.
bool IsFullPath(const std::string& word) {
  return word.size() >= 3 && DriveLetter(word) && (word[2] == '\\' || word[2] == '/');
}

// "x.dll,Entry" or "x.exe,0" as the file alone; a comma inside a folder name stays.
std::string WithoutCommaSuffix(const std::string& word) {
  // Only the last comma counts, and only when no separator follows it. In "C:\a,b\x.exe" a
  // backslash comes after the comma, so the word is kept whole; "C:\x.dll,Entry" becomes
  // "C:\x.dll".
  size_t comma = word.rfind(',');
  if (comma == std::string::npos) return word;
  size_t separator = word.find_last_of("\\/");
  if (separator != std::string::npos && separator > comma) return word;
  return word.substr(0, comma);
}

void AddOnce(std::vector<std::string>& paths, std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/' || IsBlank(path.back())))
    path.pop_back();
  if (path.empty() || std::find(paths.begin(), paths.end(), path) != paths.end()) return;
  paths.push_back(std::move(path));
}

}  // namespace

std::vector<std::string> CommandPaths(const std::string& command) {
  std::vector<std::string> paths;
  size_t at = 0;
  while (at < command.size() && IsBlank(command[at])) ++at;
  // A line of blanks alone names nothing.
  if (at == command.size()) return paths;
  size_t argumentsAt = 0;
  if (command[at] == '"') {
    size_t close = command.find('"', at + 1);
    // An unclosed quote makes the rest of the line the program. argumentsAt then lies one past the
    // end, which the std::min below caps.
    if (close == std::string::npos) close = command.size();
    AddOnce(paths, command.substr(at + 1, close - at - 1));
    argumentsAt = close + 1;
  } else {
    // Every run of words up to a blank, the longest first: it is the likeliest program.
    std::vector<std::string> runs;
    // END runs up to and including the size so that the last run is taken too. A run ends only
    // where a blank follows a non-blank, so "a  b" gives "a" and "a  b", never a run ending in
    // blanks. For "C:\Program Files\x.exe /s" the runs are "C:\Program", "C:\Program Files\x.exe"
    // and the whole line.
    for (size_t end = at; end <= command.size(); ++end)
      if (end == command.size() || IsBlank(command[end]))
        if (end > at && !IsBlank(command[end - 1])) runs.push_back(command.substr(at, end - at));
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) AddOnce(paths, *run);
    // The arguments start at the first blank. The words after it are scanned for paths here even
    // though the longer runs already took them in as part of a program guess.
    argumentsAt = command.find_first_of(" \t", at);
    if (argumentsAt == std::string::npos) argumentsAt = command.size();
  }
  // The arguments, word by word (a quoted word whole): a full path among them is named too, as
  // rundll32 names its DLL.
  size_t i = std::min(argumentsAt, command.size());
  while (i < command.size()) {
    while (i < command.size() && IsBlank(command[i])) ++i;
    if (i == command.size()) break;
    std::string word;
    if (command[i] == '"') {
      size_t close = command.find('"', i + 1);
      if (close == std::string::npos) close = command.size();
      word = command.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      size_t end = command.find_first_of(" \t", i);
      if (end == std::string::npos) end = command.size();
      word = command.substr(i, end - i);
      i = end;
    }
    // "/dir=C:\x" and the like: the path after the switch.
    if (!IsFullPath(word))
      if (size_t equals = word.find('='); equals != std::string::npos)
        word = word.substr(equals + 1);
    // Quotes left after a switch are stripped, so the word /dir="C:\x" yields "C:\x".
    if (!word.empty() && word.front() == '"') word.erase(0, 1);
    if (!word.empty() && word.back() == '"') word.pop_back();
    // Only full paths are kept from the arguments, each with a ",Entry" suffix taken off. A word
    // such as "shell32.dll,Control_RunDLL", which has no drive, is dropped.
    if (IsFullPath(word)) AddOnce(paths, WithoutCommaSuffix(word));
  }
  return paths;
}

// A quoted value yields what lies between its quotes, and anything after the closing quote, such
// as ",0", is dropped. An unclosed quote keeps the rest of the value. An unquoted value, or a lone
// quote, loses only its last comma suffix.
std::string WithoutIconIndex(const std::string& value) {
  std::string path = value;
  if (path.size() >= 2 && path.front() == '"') {
    size_t close = path.find('"', 1);
    return path.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return WithoutCommaSuffix(path);
}

// When the profile and view give no folders, the result is empty. Later values that come back
// empty are left unset, but SystemRoot and windir take whatever WindowsFolder returns.
TVariables ProfileVariables(const TMachine& machine, size_t profile, TRegistryBits view) {
  TVariables variables;
  std::unique_ptr<SystemFolders> folders = machine.Folders(profile, view);
  if (!folders) return variables;
  const std::string windows = folders->WindowsFolder();
  SetVariable(variables, "SystemRoot", windows);
  SetVariable(variables, "windir", windows);
  if (std::optional<char> drive = DriveLetter(windows))
    SetVariable(variables, "SystemDrive", std::string(1, *drive) + ":");
  auto set = [&](const char* name, const std::string& value) {
    if (!value.empty()) SetVariable(variables, name, value);
  };
  set("APPDATA", folders->SpecialFolder(CSIDL_APPDATA));
  set("USERPROFILE", folders->SpecialFolder(CSIDL_PROFILE));
  set("USERNAME", folders->CurrentUserName());
  set("ProgramData", folders->SpecialFolder(CSIDL_COMMON_APPDATA));
  set("ALLUSERSPROFILE", folders->SpecialFolder(CSIDL_COMMON_APPDATA));
  set("TEMP", folders->TempFolder());
  set("TMP", folders->TempFolder());
  // The Program Files and local application data values come only from TTargetSystemFolders. Other
  // SystemFolders kinds leave those variables unset.
  if (auto* target = dynamic_cast<TTargetSystemFolders*>(folders.get())) {
    const TTargetFolderValues& values = target->Values();
    set("ProgramFiles", values.ProgramFiles);
    set("CommonProgramFiles", values.CommonFiles);
    set("LOCALAPPDATA", values.LocalAppData);
    // On a 64-bit machine the x86 variables come from the 32-bit view and ProgramW6432 from the
    // last of the machine's views, whichever view this call was given.
    if (machine.Is64Bit()) {
      const std::vector<TRegistryBits> views = machine.Views();
      std::unique_ptr<SystemFolders> wow = machine.Folders(profile, rb32);
      std::unique_ptr<SystemFolders> native = machine.Folders(profile, views.back());
      const auto* wowValues = dynamic_cast<TTargetSystemFolders*>(wow.get());
      const auto* nativeValues = dynamic_cast<TTargetSystemFolders*>(native.get());
      if (wowValues) set("ProgramFiles(x86)", wowValues->Values().ProgramFiles);
      if (wowValues) set("CommonProgramFiles(x86)", wowValues->Values().CommonFiles);
      if (nativeValues) set("ProgramW6432", nativeValues->Values().ProgramFiles);
    }
  }
  return variables;
}

std::optional<std::string> ExistingPart(const TMachine& machine, const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 256 && !current.empty(); ++depth) {
    // Each round first tries CURRENT as a folder. Failing that, it looks for the last component as
    // an entry of the parent folder, which also finds files and links. Then it moves up one
    // component, and the 256 rounds bound the climb.
    if (std::optional<std::string> folder = machine.Resolve(current)) {
      std::string real = RealPath(*folder);
      if (!real.empty()) return real;
    }
    size_t separator = current.find_last_of("\\/");
    if (separator == std::string::npos) return std::nullopt;
    std::string parent = current.substr(0, separator);
    const std::string name = current.substr(separator + 1);
    // A parent of just "C:" becomes "C:\", so the drive root is tried as a folder.
    if (parent.size() == 2 && parent[1] == ':') parent += '\\';
    if (!name.empty())
      if (std::optional<std::string> folder = machine.Resolve(parent))
        if (std::optional<std::string> file = FindEntry(*folder, name)) {
          // A file, or a link that must still lie inside the machine once it is followed.
          std::string real = RealPath(*file);
          std::string root = RealPath(*folder);
          // The file's real path must begin with its folder's real path. A link that resolves
          // elsewhere is not returned, and the climb goes on with the parent.
          if (!real.empty() && real.compare(0, root.size(), root) == 0) return real;
        }
    // For "C:\" the parent is "C:", which is widened back to "C:\", so the climb ends at the drive
    // root.
    if (parent == current) return std::nullopt;
    current = parent;
  }
  return std::nullopt;
}

// A relative path gives nullopt. For "/opt/none/x" the rounds try "/opt/none/x", "/opt/none" and
// "/opt". When none of these exists, the separator at index 0 returns "/", so an absolute path
// that stays within the 4096 rounds always yields at least the root.
std::optional<std::string> ExistingLinuxPart(const std::string& path) {
  if (path.empty() || path[0] != '/') return std::nullopt;
  std::string current = path;
  for (int depth = 0; depth < 4096 && !current.empty(); ++depth) {
    std::string real = RealPath(current);
    if (!real.empty()) return real;
    size_t separator = current.find_last_of('/');
    if (separator == std::string::npos || separator == 0) return std::string("/");
    current = current.substr(0, separator);
  }
  return std::nullopt;
}

}  // namespace grendix
