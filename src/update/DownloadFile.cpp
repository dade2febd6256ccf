/*
 * Writes a download into a temporary file beside the target and makes it the target only on
 * Commit. The constructor creates that file from the target's name plus a unique suffix, Write
 * pushes every byte through its descriptor, Commit flushes and renames, and the destructor removes
 * the file unless Commit succeeded.
 */
#include "update/DownloadFile.h"

#include "core/Errors.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace grendix {
namespace {

// "a/b" gives "a", "/b" gives "/", and a bare name gives ".".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

TDownloadFile::TDownloadFile(std::string target)
    : FTarget(std::move(target)), FTemporary(FTarget + ".part-XXXXXX") {
  if (FTarget.empty() || FTarget.back() == '/') throw EFCreateError(FTarget);
  // mkstemp makes the file new, exclusively, with mode 0600.
  FFd = ::mkostemp(FTemporary.data(), O_CLOEXEC);
  if (FFd < 0) throw EFCreateError(FTarget);
}

TDownloadFile::~TDownloadFile() {
  if (FFd >= 0) ::close(FFd);
  if (!FCommitted) ::unlink(FTemporary.c_str());
}

void TDownloadFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(FFd, bytes.data(), bytes.size());
    if (written < 0) {
      // A write interrupted by a signal is retried, and a short write loops on the rest.
      if (errno == EINTR) continue;
      throw EFCreateError(FTarget);
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void TDownloadFile::Commit() {
  if (::fsync(FFd) != 0 || ::rename(FTemporary.c_str(), FTarget.c_str()) != 0)
    throw EFCreateError(FTarget);
  FCommitted = true;
  // The rename itself reaches the disk with the folder's entry.
  int folder = ::open(FolderOf(FTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

}  // namespace grendix
