/*
 * Resolves a folder below a fixed root with one openat2 call that refuses every symbolic link and
 * any escape from the root. A success therefore proves that the root's canonical path joined with
 * the given names is canonical too.
 */
#include "platform/LinkFreeLookup.h"

#include "platform/FolderTest.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace grendix {

// The root is made canonical with realpath first, because openat2 checks only the part below it;
// if that fails, FRoot stays invalid and every lookup gives nullopt.
TLinkFreeLookup::TLinkFreeLookup(const std::string& root) : FRealRoot(grendix::RealPath(root)) {
  if (!FRealRoot.empty())
    FRoot = TUniqueFd(::open(FRealRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

std::optional<std::string> TLinkFreeLookup::RealPath(const std::string& relative) const {
  if (!FRoot.Valid()) return std::nullopt;
  if (relative.empty()) return FRealRoot;
  struct open_how how {};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  const TUniqueFd found(
      static_cast<int>(::syscall(SYS_openat2, FRoot.Get(), relative.c_str(), &how, sizeof how)));
  if (!found.Valid()) return std::nullopt;
  // Avoids "//x" when the root is "/".
  return FRealRoot == "/" ? "/" + relative : FRealRoot + "/" + relative;
}

}  // namespace grendix
