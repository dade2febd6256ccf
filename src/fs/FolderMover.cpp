#include "fs/FolderMover.h"

#include "fs/TreeCopy.h"
#include "fs/TreeRemoval.h"
#include "fs/TreeWalk.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace grendix {
namespace {

// For file systems (and kernels) that refuse RENAME_NOREPLACE. A plain rename would silently
// replace an empty folder or any non-folder at TO, so:
// - a folder is renamed onto an empty placeholder folder that mkdir has just created; mkdir
//   fails when anything stands at TO, so what rename replaces is only our own placeholder (and
//   if someone fills it meanwhile, rename fails with ENOTEMPTY instead of replacing);
// - anything else is renamed after an lstat found TO free. This leaves a short window in which
//   a file created at TO by another process could be replaced; objects are folders or links to
//   them, so only a link object can take this path.
int RenameWithoutFlag(const std::string& from, const std::string& to) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) {
    if (::mkdir(to.c_str(), 0700) != 0) return errno;
    if (::rename(from.c_str(), to.c_str()) == 0) return 0;
    int code = errno;
    ::rmdir(to.c_str());
    return code;
  }
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

int RenameNoReplace(const std::string& from, const std::string& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0
                                                                                          : errno;
}

TFolderMover::TFolderMover(TRenameStep renameStep) : FRenameStep(std::move(renameStep)) {}

void TFolderMover::Move(const std::string& from, const std::string& to) const {
  int code = FRenameStep(from, to);
  // EINVAL is also what moving a folder into itself gives; the plain rename then says so again.
  if (code == EINVAL || code == ENOSYS) code = RenameWithoutFlag(from, to);
  if (code == 0) return;
  if (code != EXDEV)
    throw EInOutError(SystemErrorText("cannot move " + from + " to " + to, code), code);
  CopyAcross(from, to);
}

void TFolderMover::CopyAcross(const std::string& from, const std::string& to) const {
  struct stat original {};
  if (::lstat(from.c_str(), &original) != 0)
    throw EInOutError(SystemErrorText("cannot examine " + from, errno), errno);
  CopyTree(from, to);
  try {
    VerifyTree(from, to);
  } catch (const EGrendixError&) {
    struct stat copy {};
    if (::lstat(to.c_str(), &copy) == 0) {
      try {
        RemoveTree(to, copy.st_dev);
      } catch (const EGrendixError&) {
        // The failed check is the reason worth reporting.
      }
    }
    throw;
  }
  try {
    RemoveTree(from, original.st_dev);
  } catch (const EGrendixError& error) {
    throw EPartlyMoved("copied to " + to + ", but the original was removed only in part (" +
                       error.what() + ")");
  }
}

}  // namespace grendix
