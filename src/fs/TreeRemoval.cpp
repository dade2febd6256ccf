#include "fs/TreeRemoval.h"

#include "core/Errors.h"
#include "fs/TreeWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace grendix {
namespace {

// Opens the folder NAME below PARENTFD and makes sure it is the one STATED describes, so that
// a folder swapped for another between the look and the open is not walked.
TUniqueFd OpenSameDirectory(int parentFd, const std::string& name, const struct stat& stated,
                            const std::string& shown) {
  TUniqueFd fd = OpenDirectoryAt(parentFd, name, shown);
  struct stat opened {};
  if (::fstat(fd.Get(), &opened) != 0)
    throw EInOutError(SystemErrorText("cannot examine " + shown, errno), errno);
  if (opened.st_dev != stated.st_dev || opened.st_ino != stated.st_ino)
    throw EInOutError(shown + " changed while it was being removed", EAGAIN);
  return fd;
}

// A read-only folder (a faithful copy of one) cannot be emptied, and one without read or search
// permission cannot even be listed: it is opened up for its owner first.
void OpenUpForOwner(int parentFd, const std::string& name, const struct stat& st,
                    const std::string& shown) {
  if ((st.st_mode & S_IRWXU) == S_IRWXU) return;
  if (::fchmodat(parentFd, name.c_str(), (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) != 0)
    throw EInOutError(SystemErrorText("cannot make " + shown + " writable", errno), errno);
}

void Unlink(int parentFd, const std::string& name, int flags, const std::string& shown) {
  if (::unlinkat(parentFd, name.c_str(), flags) != 0)
    throw EInOutError(SystemErrorText("cannot remove " + shown, errno), errno);
}

void RemoveContents(int dirFd, dev_t device, const std::string& shown) {
  for (const std::string& name : DirectoryEntries(dirFd, shown)) {
    std::string child = shown + "/" + name;
    struct stat st = StatAt(dirFd, name, child);
    if (S_ISDIR(st.st_mode)) {
      if (st.st_dev != device) throw EInOutError(child + " is on another device", EXDEV);
      OpenUpForOwner(dirFd, name, st, child);
      TUniqueFd childFd = OpenSameDirectory(dirFd, name, st, child);
      RemoveContents(childFd.Get(), device, child);
      Unlink(dirFd, name, AT_REMOVEDIR, child);
    } else {
      Unlink(dirFd, name, 0, child);
    }
  }
}

}  // namespace

void RemoveTree(const std::string& path, dev_t device) {
  auto [parent, name] = SplitPath(path);
  TUniqueFd parentFd = OpenDirectory(parent);
  RemoveTreeAt(parentFd.Get(), name, device, path);
}

void RemoveTreeAt(int parentFd, const std::string& name, dev_t device, const std::string& path) {
  struct stat st = StatAt(parentFd, name, path);
  if (st.st_dev != device) throw EInOutError(path + " is on another device", EXDEV);
  if (S_ISDIR(st.st_mode)) {
    OpenUpForOwner(parentFd, name, st, path);
    TUniqueFd fd = OpenSameDirectory(parentFd, name, st, path);
    RemoveContents(fd.Get(), device, path);
    Unlink(parentFd, name, AT_REMOVEDIR, path);
  } else {
    Unlink(parentFd, name, 0, path);
  }
}

}  // namespace grendix
