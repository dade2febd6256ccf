/*
 * Provides descriptor-based helpers for walking folders: opening a folder without passing through
 * links, stating without following, sorted listings, and size totals. OpenFolderWithoutLinks opens
 * from "/" with openat2, resolving beneath root with no links. Where the kernel or a sandbox
 * refuses that call, it falls back to opening one component at a time with O_NOFOLLOW, then
 * optionally checks the folder's device and inode against an expected identity. DirectoryEntries
 * hands the copy, verify and remove walks their names in one fixed order. TreeSize and SizeBelow
 * give a best-effort byte total that never throws.
 */
#include "fs/TreeWalk.h"

#include "core/Errors.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace grendix {
namespace {

// Best effort: a folder that cannot be listed, stated or opened counts as 0. Folders on another
// device are skipped, and a link counts the length of its text.
std::uint64_t SizeBelow(int dirFd, dev_t device) {
  std::uint64_t total = 0;
  std::vector<std::string> names;
  try {
    // No name is needed for the message, since the error is swallowed.
    names = DirectoryEntries(dirFd, std::string());
  } catch (const EInOutError&) {
    return 0;
  }
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (st.st_dev != device) continue;
      int child = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) continue;
      TUniqueFd owned(child);
      total += SizeBelow(owned.Get(), device);
    } else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
      total += static_cast<std::uint64_t>(st.st_size);
    }
  }
  return total;
}

}  // namespace

// Unlike OpenDirectoryAt, this follows links anywhere in PATH.
TUniqueFd OpenDirectory(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw EInOutError(SystemErrorText("cannot open " + path, errno), errno);
  return TUniqueFd(fd);
}

namespace {

// openat2 is newer than some kernels and some sandboxes allow: nothing then says it exists.
int OpenBeneathRoot(int rootFd, const std::string& relative) {
  struct open_how how {};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  // RESOLVE_BENEATH keeps resolution under the root descriptor; RESOLVE_NO_SYMLINKS fails the open
  // on any link component.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  return static_cast<int>(::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how));
}

TUniqueFd OpenComponentByComponent(int rootFd, const std::string& relative,
                                   const std::string& path) {
  // A duplicate, so the caller's root stays open while CURRENT is replaced step by step.
  TUniqueFd current(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
  if (!current.Valid()) throw EInOutError(SystemErrorText("cannot open " + path, errno), errno);
  size_t start = 0;
  while (start < relative.size()) {
    size_t slash = relative.find('/', start);
    if (slash == std::string::npos) slash = relative.size();
    const std::string name = relative.substr(start, slash - start);
    start = slash + 1;
    // Empty components from "a//b" or a trailing slash are skipped, as is ".".
    if (name.empty() || name == ".") continue;
    // Climbing out could reach a folder that was never checked, so ".." is refused.
    if (name == "..") throw EInOutError("cannot open " + path + ": it names a \"..\"", EINVAL);
    // Each step uses O_NOFOLLOW, so a link in any component fails the open.
    current = OpenDirectoryAt(current.Get(), name, path);
  }
  return current;
}

}  // namespace

TFolderIdentity IdentityOf(int fd, const std::string& shownPath) {
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    throw EInOutError(SystemErrorText("cannot examine " + shownPath, errno), errno);
  return {st.st_dev, st.st_ino};
}

TUniqueFd OpenFolderWithoutLinks(const std::string& path,
                                 const std::optional<TFolderIdentity>& expected) {
  if (path.empty() || path[0] != '/')
    throw EInOutError("cannot open " + path + ": not an absolute path", EINVAL);
  TUniqueFd root(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.Valid()) throw EInOutError(SystemErrorText("cannot open /", errno), errno);
  // Leading slashes are stripped: "//a/b" gives "a/b", and "/" gives an empty RELATIVE.
  const std::string relative = path.substr(
      path.find_first_not_of('/') == std::string::npos ? path.size() : path.find_first_not_of('/'));
  TUniqueFd folder;
  if (relative.empty()) {
    folder = std::move(root);
  } else {
    int fd = OpenBeneathRoot(root.Get(), relative);
    if (fd >= 0) {
      folder = TUniqueFd(fd);
    } else if (errno == ENOSYS || errno == EPERM || errno == E2BIG) {
      folder = OpenComponentByComponent(root.Get(), relative, path);
    } else {
      throw EInOutError(SystemErrorText("cannot open " + path, errno), errno);
    }
  }
  // A folder that is not the checked one fails with EXDEV.
  if (expected && IdentityOf(folder.Get(), path) != *expected)
    throw EInOutError(path + " is not the folder that was checked", EXDEV);
  return folder;
}

TUniqueFd OpenDirectoryAt(int dirFd, const std::string& name, const std::string& shownPath) {
  int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw EInOutError(SystemErrorText("cannot open " + shownPath, errno), errno);
  return TUniqueFd(fd);
}

struct stat StatAt(int dirFd, const std::string& name, const std::string& shownPath) {
  struct stat st {};
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    throw EInOutError(SystemErrorText("cannot examine " + shownPath, errno), errno);
  return st;
}

std::vector<std::string> DirectoryEntries(int dirFd, const std::string& shownPath) {
  // fdopendir takes the descriptor over, so it gets a copy of its own.
  int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  // fdopendir owns COPY on success; on failure COPY is closed here instead.
  DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
  if (dir == nullptr) {
    int code = errno;
    if (copy >= 0) ::close(copy);
    throw EInOutError(SystemErrorText("cannot list " + shownPath, code), code);
  }
  ::rewinddir(dir);
  std::vector<std::string> names;
  // readdir returns null both at the end and on error, so errno is cleared before each call to
  // tell them apart.
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
    errno = 0;
  }
  int code = errno;
  ::closedir(dir);
  if (code != 0) throw EInOutError(SystemErrorText("cannot list " + shownPath, code), code);
  // Sorted names give every walk a fixed order and let VerifyTree compare listings directly.
  std::sort(names.begin(), names.end());
  return names;
}

// Returns 0 for a missing path. A link at PATH counts its own size and is never followed.
std::uint64_t TreeSize(const std::string& path) {
  struct stat st {};
  if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  if (!S_ISDIR(st.st_mode))
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  TUniqueFd owned(fd);
  return SizeBelow(owned.Get(), st.st_dev);
}

}  // namespace grendix
