/*
 * Guards removals on a scan target. A path reaches the inner remover only when it is absolute, its
 * last name is not empty, "." or "..", it still exists, and its canonical form lies strictly below
 * a known folder. Every refusal is returned as a failed result with a reason.
 */
#include "app/TargetRemover.h"

#include "core/Errors.h"
#include "quarantine/ProtectedFolders.h"

#include <sys/stat.h>

namespace grendix {
namespace {

bool StrictlyBelow(const std::string& path, const std::string& folder) {
  // Below the root, every absolute path other than "/" itself counts.
  if (folder == "/") return path.size() > 1 && path[0] == '/';
  // Needs a separator and at least one character after FOLDER: "/a/b" is below "/a", but "/a",
  // "/a/" and "/ab" are not.
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

bool EndsInDots(const std::string& path) {
  size_t last = path.rfind('/');
  std::string name = path.substr(last + 1);
  return name.empty() || name == "." || name == "..";
}

}  // namespace

TRemoveResult TTargetRemover::Remove(const std::string& path, const std::string& displayName) {
  if (path.empty() || path[0] != '/' || EndsInDots(path))
    return {false, "not a folder of the target"};
  struct stat info {};
  // lstat, so a link counts as present even when what it points to is gone.
  if (::lstat(path.c_str(), &info) != 0) return {false, "no longer there"};
  std::string canonical;
  try {
    canonical = CanonicalObjectPath(path);
  } catch (const EGrendixError&) {
    return {false, "no longer there"};
  }
  bool known = false;
  for (const std::string& folder : FKnownFolders())
    known = known || StrictlyBelow(canonical, folder);
  if (!known) return {false, "not below a known folder of the target"};
  // The inner remover gets the path as listed, not its canonical form.
  return FInner.Remove(path, displayName);
}

}  // namespace grendix
