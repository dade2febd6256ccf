/*
 * Helpers that treat Windows paths and %NAME% text as plain strings, and that look at a Linux
 * folder tree through stat, lstat and readdir. ExpandVariables and SetVariable share one
 * TVariables map keyed by ANSI lower-case names, so a name set in any case is found in any case.
 * FolderNames and FindEntry read the folder again on every call and keep nothing between calls.
 */
#include "targets/WindowsPath.h"

#include "core/AnsiText.h"
#include "core/UniqueDir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace grendix {

std::string ExpandVariables(const std::string& text, const TVariables& variables) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    // A '%' with no second '%' after it, and all text after it, is copied unchanged.
    size_t open = text.find('%', pos);
    size_t close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
    if (close == std::string::npos) {
      out.append(text, pos, std::string::npos);
      break;
    }
    out.append(text, pos, open - pos);
    // The name is lower-cased to match the keys SetVariable stores.
    auto found = variables.find(AnsiLowerCase(text.substr(open + 1, close - open - 1)));
    if (found == variables.end()) {
      // The closing '%' may open the next name.
      out.append(text, open, close - open);
      pos = close;
    } else {
      out += found->second;
      pos = close + 1;
    }
  }
  return out;
}

void SetVariable(TVariables& variables, const std::string& name, const std::string& value) {
  variables[AnsiLowerCase(name)] = value;
}

std::optional<char> DriveLetter(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return std::nullopt;
  char c = path[0];
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return c;
  return std::nullopt;
}

// Empty components are dropped, so leading, doubled or trailing backslashes add nothing and ""
// gives no parts; pos passes the end once the last component is taken.
std::vector<std::string> SplitKeyPath(std::string_view path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('\\', pos);
    if (end == std::string_view::npos) end = path.size();
    if (end > pos) parts.emplace_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

std::string JoinWindowsPath(const std::string& dir, const std::string& name) {
  // An empty DIR gives NAME alone; a DIR already ending in a backslash gets none added.
  if (dir.empty()) return name;
  return dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

std::string LastWindowsComponent(const std::string& path) {
  // Trailing separators of either kind are skipped first; the component then starts after the last
  // '\\', '/' or ':', so "C:" gives "" and "C:foo" gives "foo".
  size_t end = path.find_last_not_of("\\/");
  if (end == std::string::npos) return std::string();
  size_t start = path.find_last_of("\\/:", end);
  return path.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

bool IsLinuxFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsLinuxFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::string> FolderNames(const std::string& dir) {
  std::vector<std::string> names;
  TUniqueDir handle = OpenDir(dir);
  if (!handle) return names;
  while (const dirent* entry = ::readdir(handle.get())) {
    std::string name(entry->d_name);
    // stat follows links, so a link to a folder is listed and a link to a file is not.
    if (name != "." && name != ".." && IsLinuxFolder(dir + "/" + name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> FindEntry(const std::string& dir, const std::string& name) {
  std::string base = (!dir.empty() && dir.back() == '/') ? dir : dir + "/";
  struct stat info {};
  // lstat does not follow links, so an exact name matches even when it is a dangling link.
  if (::lstat((base + name).c_str(), &info) == 0) return base + name;
  TUniqueDir handle = OpenDir(dir);
  if (!handle) return std::nullopt;
  std::string lower = AnsiLowerCase(name);
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(handle.get())) {
    std::string candidate(entry->d_name);
    // The first in byte order, so that the answer does not depend on the listing's order.
    if (AnsiLowerCase(candidate) == lower && (!best || candidate < *best)) best = candidate;
  }
  if (!best) return std::nullopt;
  return base + *best;
}

}  // namespace grendix
