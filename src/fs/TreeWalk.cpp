#include "fs/TreeWalk.h"

#include "core/Errors.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace grendix {
namespace {

std::uint64_t SizeBelow(int dirFd, dev_t device) {
  std::uint64_t total = 0;
  std::vector<std::string> names;
  try {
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

TUniqueFd OpenDirectory(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw EInOutError(SystemErrorText("cannot open " + path, errno), errno);
  return TUniqueFd(fd);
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
  DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
  if (dir == nullptr) {
    int code = errno;
    if (copy >= 0) ::close(copy);
    throw EInOutError(SystemErrorText("cannot list " + shownPath, code), code);
  }
  ::rewinddir(dir);
  std::vector<std::string> names;
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
    errno = 0;
  }
  int code = errno;
  ::closedir(dir);
  if (code != 0) throw EInOutError(SystemErrorText("cannot list " + shownPath, code), code);
  std::sort(names.begin(), names.end());
  return names;
}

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
