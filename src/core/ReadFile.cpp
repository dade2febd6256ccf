#include "core/ReadFile.h"

#include "core/Errors.h"
#include "core/Path.h"
#include "core/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace grendix {
namespace {

[[noreturn]] void ThrowReadError(const std::string& path, int code) {
  throw EInOutError(SystemErrorText("Cannot read file " + path, code), code);
}

}  // namespace

std::string ReadFile(const std::string& path, size_t maxBytes) {
  TUniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file.Valid()) throw EFOpenError(path, errno);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) throw EFOpenError(path, errno);
  if (!S_ISREG(info.st_mode)) throw EFOpenError(path, S_ISDIR(info.st_mode) ? EISDIR : ENXIO);
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) ThrowReadError(path, EFBIG);
  return ReadFromStart(file.Get(), path, maxBytes);
}

std::string ReadFromStart(int fd, const std::string& name, size_t maxBytes) {
  struct stat info {};
  const size_t expected = ::fstat(fd, &info) == 0 && info.st_size > 0 &&
                                  static_cast<unsigned long long>(info.st_size) <= maxBytes
                              ? static_cast<size_t>(info.st_size)
                              : 0;
  // Read straight into the result, with one byte more than the file holds, so that the read
  // that finds the end needs no larger buffer. A file that grows meanwhile grows it further, up
  // to the bound: one byte past it is enough to know the file is too large.
  std::string bytes(expected + 1, '\0');
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() > maxBytes) ThrowReadError(name, EFBIG);
      size_t room = maxBytes - bytes.size();
      bytes.resize(bytes.size() + (room < 65536 ? room + 1 : 65536));
    }
    ssize_t got =
        ::pread(fd, bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowReadError(name, errno);
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace grendix
