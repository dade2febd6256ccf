/*
 * Path handling built on plain string work and realpath: splitting off the last name, testing
 * containment by prefix plus separator, and canonical forms. CanonicalFolder resolves a path
 * whole; when that fails it cleans the path lexically and recurses on the parent until some
 * ancestor resolves, then appends the remaining names. CanonicalObjectPath resolves only the
 * parent, so a final link keeps its own name.
 */
#include "core/Path.h"

#include "core/Errors.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace grendix {

std::string SystemErrorText(const std::string& what, int code) {
  return what + ": " + std::strerror(code);
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::pair<std::string, std::string> SplitPath(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  // A slash at position 0 means the parent is the root itself.
  return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

bool StrictlyInside(std::string_view path, std::string_view folder) {
  if (folder.empty() || folder[0] != '/' || path.empty() || path[0] != '/') return false;
  // Under the root every absolute path but "/" itself is strictly inside.
  if (folder == "/") return path.size() > 1;
  // The separator check keeps "/ab" out of "/a"; the size check needs a name after it, so "/a/" is
  // not inside "/a".
  return path.size() > folder.size() + 1 && path.substr(0, folder.size()) == folder &&
         path[folder.size()] == '/';
}

bool IsOrInside(std::string_view path, std::string_view folder) {
  return path == folder || StrictlyInside(path, folder);
}

bool IsFolder(const std::string& path) {
  std::error_code ignored;
  // The error_code overload turns a missing or unreadable path into false instead of throwing.
  return std::filesystem::is_directory(path, ignored);
}

std::optional<std::string> ResolvedPath(const std::string& path) {
  // realpath allocates with malloc; the unique_ptr frees that buffer on either return.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

namespace {

std::string LexicallyClean(const std::string& path) {
  std::string absolute = path;
  if (path.empty() || path[0] != '/') {
    char buffer[PATH_MAX];
    // If getcwd fails, "/" serves as the base.
    absolute = std::string(::getcwd(buffer, sizeof buffer) ? buffer : "/") + "/" + path;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  // The <= lets the part after the last slash be read; empty parts from repeated or trailing
  // slashes are skipped.
  while (start <= absolute.size()) {
    size_t slash = absolute.find('/', start);
    if (slash == std::string::npos) slash = absolute.size();
    std::string part = absolute.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // ".." at the root stays at the root, and ".." drops the previous name without following
      // links.
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
  }
  std::string result;
  for (const std::string& each : parts) result += "/" + each;
  return result.empty() ? std::string("/") : result;
}

}  // namespace

std::string CanonicalFolder(const std::string& path) {
  if (std::optional<std::string> resolved = ResolvedPath(path)) return *resolved;
  // What does not exist yet lies where its nearest existing folder really is.
  const std::string clean = LexicallyClean(path);
  // "/" ends the recursion. For "/tmp/new/x" with only "/tmp" existing, the calls climb to "/tmp",
  // which resolves, and return "/tmp/new/x".
  if (clean == "/") return clean;
  auto [parent, name] = SplitPath(clean);
  const std::string base = CanonicalFolder(parent);
  return base == "/" ? "/" + name : base + "/" + name;
}

std::string CanonicalObjectPath(const std::string& path) {
  if (path == "/") return path;
  auto [parent, name] = SplitPath(path);
  // Only the parent is resolved; errno from a failed realpath goes into the error.
  std::optional<std::string> resolved = ResolvedPath(parent);
  if (!resolved) throw EInOutError(SystemErrorText("cannot resolve " + parent, errno), errno);
  return *resolved == "/" ? "/" + name : *resolved + "/" + name;
}

}  // namespace grendix
