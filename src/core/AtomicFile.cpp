/*
 * Writes files by creating a temporary sibling named PATH + ".tmp-" + six mkstemp characters,
 * flushing it and renaming it over the target. WriteOutputFile takes that route for a missing or
 * regular file and for a link to one, and writes any other existing target in place;
 * CheckOutputFile applies the same choice without writing. RemoveLeftoverTemporaries deletes
 * siblings matching the exact temporary name pattern, so it relies on WriteFileAtomically and it
 * sharing TempSuffix.
 */
#include "core/AtomicFile.h"

#include "core/Errors.h"
#include "core/UniqueDir.h"
#include "core/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace grendix {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      // A partial write is continued from where it stopped; any error other than EINTR returns
      // false with errno as write left it.
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

namespace {

const char TempSuffix[] = ".tmp-";

// The six characters mkstemp puts in place of its XXXXXX.
bool IsTempTail(std::string_view tail) {
  return tail.size() == 6 && std::all_of(tail.begin(), tail.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0;
         });
}

mode_t CurrentUmask() {
  // The umask can only be read by setting it, so it is set to 0 and put straight back.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
  std::string temp = path + TempSuffix + "XXXXXX";
  // mkstemp fills in the XXXXXX of temp in place and creates the file; fchmod then applies MODE
  // less the umask, e.g. 0666 with umask 022 gives 0644.
  int fd = ::mkstemp(temp.data());
  if (fd < 0) throw EFCreateError(path, errno);
  bool ok = ::fchmod(fd, mode & ~CurrentUmask()) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // errno is taken right after the failing step, before close can overwrite it.
  int code = ok ? 0 : errno;
  // A close failure only counts when nothing failed before, so the first error is the one
  // reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  // rename replaces PATH in one step because the temporary file lies in the same folder, on the
  // same file system.
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    code = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    throw EFCreateError(path, code);
  }
}

void WriteOutputFile(const std::string& path, std::string_view bytes) {
  struct stat target {};
  // A failed stat means no file yet (or a link that does not resolve, which realpath then
  // reports).
  if (::stat(path.c_str(), &target) != 0 || S_ISREG(target.st_mode)) {
    struct stat entry {};
    // For a link the resolved target is replaced; renaming over PATH itself would turn the link
    // into a regular file.
    if (::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
      char* resolved = ::realpath(path.c_str(), nullptr);
      if (resolved == nullptr) throw EFCreateError(path, errno);
      std::string file(resolved);
      std::free(resolved);
      WriteFileAtomically(file, bytes);
    } else {
      WriteFileAtomically(path, bytes);
    }
    return;
  }
  if (S_ISDIR(target.st_mode)) throw EFCreateError(path, EISDIR);
  // Without O_CREAT or O_TRUNC this only opens the existing device, pipe or FIFO and writes into
  // it.
  TUniqueFd fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid() || !WriteAll(fd.Get(), bytes)) throw EFCreateError(path, errno);
}

void CheckOutputFile(const std::string& path) {
  struct stat target {};
  // Takes the same branch as WriteOutputFile: an existing non-regular target is written in place,
  // so only it must be writable.
  if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
    if (S_ISDIR(target.st_mode)) throw EFCreateError(path, EISDIR);
    if (::access(path.c_str(), W_OK) != 0) throw EFCreateError(path, errno);
    return;
  }
  // The temporary file goes beside the file a link leads to.
  std::string file = path;
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) throw EFCreateError(path, errno);
    file = resolved;
    std::free(resolved);
  }
  const size_t slash = file.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
  struct stat folderInfo {};
  if (::stat(folder.c_str(), &folderInfo) != 0) throw EFCreateError(path, errno);
  if (!S_ISDIR(folderInfo.st_mode)) throw EFCreateError(path, ENOTDIR);
  // Creating and renaming the temporary file needs write and search permission on the folder.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) throw EFCreateError(path, errno);
}

void RemoveLeftoverTemporaries(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  // For "/data/log.txt" the folder is "/data" and the prefix "log.txt.tmp-".
  std::string prefix = path.substr(slash == std::string::npos ? 0 : slash + 1) + TempSuffix;
  TUniqueDir dir = OpenDir(folder);
  if (!dir) return;
  // Names are gathered first and removed only after the listing, so no unlink changes the folder
  // while readdir walks it.
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view name = entry->d_name;
    // The tail after the prefix must be exactly six alphanumerics, as mkstemp makes it, so
    // "log.txt.tmp-old" is kept.
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        IsTempTail(name.substr(prefix.size())))
      leftovers.emplace_back(name);
  }
  for (const std::string& name : leftovers) ::unlink((folder + "/" + name).c_str());
}

}  // namespace grendix
