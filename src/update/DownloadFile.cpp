#include "update/DownloadFile.h"

#include "core/Errors.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace grendix {
namespace {

// Blocks of a few kilobytes are gathered into writes of this size.
constexpr size_t kGatherSize = 256 * 1024;
// Every this many bytes written, the disk is asked to start writing them.
constexpr uint64_t kWriteBackStep = 4 * 1024 * 1024;
// Every this many bytes written, the flushing thread is asked to flush them. A flush waits for
// the disk's own cache as well, and takes time in proportion to what it holds.
constexpr uint64_t kFlushStep = 16 * 1024 * 1024;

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
  StopFlushingBehind();
  if (FFd >= 0) ::close(FFd);
  if (!FCommitted) ::unlink(FTemporary.c_str());
}

void TDownloadFile::Write(std::string_view bytes) {
  if (FGatheredSize + bytes.size() > kGatherSize) {
    Flush();
    if (bytes.size() >= kGatherSize) {
      WriteOut(bytes);
      return;
    }
  }
  if (!FGathered) FGathered = std::make_unique<char[]>(kGatherSize);
  std::memcpy(FGathered.get() + FGatheredSize, bytes.data(), bytes.size());
  FGatheredSize += bytes.size();
}

void TDownloadFile::Flush() {
  if (FGatheredSize == 0) return;
  WriteOut(std::string_view(FGathered.get(), FGatheredSize));
  FGatheredSize = 0;
}

void TDownloadFile::WriteOut(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(FFd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw EFCreateError(FTarget);
    }
    bytes.remove_prefix(static_cast<size_t>(written));
    FWritten += static_cast<uint64_t>(written);
  }
  if (FWritten - FWriteBackAt >= kWriteBackStep) {
    // Only a start: the disk writes while the download goes on, and Commit's fsync waits for it.
    ::sync_file_range(FFd, static_cast<off_t>(FWriteBackAt),
                      static_cast<off_t>(FWritten - FWriteBackAt), SYNC_FILE_RANGE_WRITE);
    FWriteBackAt = FWritten;
  }
  if (!FNoFlusher && FWritten - FFlushedAt >= kFlushStep) {
    FFlushedAt = FWritten;
    FlushBehind();
  }
}

void TDownloadFile::FlushBehind() {
  if (!FFlusher.joinable()) {
    try {
      FFlusher = std::thread([this] { FlushLoop(); });
    } catch (const std::system_error&) {
      // No thread to spare: Commit's flush does it all, as it does for a small file.
      FNoFlusher = true;
      return;
    }
  }
  std::lock_guard lock(FFlushMutex);
  FFlushWanted = true;
  FFlushWake.notify_one();
}

void TDownloadFile::FlushLoop() {
  std::unique_lock lock(FFlushMutex);
  for (;;) {
    FFlushWake.wait(lock, [this] { return FFlushWanted || FFlushStop; });
    if (!FFlushWanted) return;
    FFlushWanted = false;
    lock.unlock();
    // A failure is reported once per descriptor, so Commit must hear of it from here.
    const bool failed = ::fdatasync(FFd) != 0;
    lock.lock();
    FFlushFailed = FFlushFailed || failed;
  }
}

void TDownloadFile::StopFlushingBehind() {
  if (!FFlusher.joinable()) return;
  {
    std::lock_guard lock(FFlushMutex);
    FFlushWanted = false;
    FFlushStop = true;
    FFlushWake.notify_one();
  }
  FFlusher.join();
}

void TDownloadFile::Commit() {
  Flush();
  StopFlushingBehind();
  if (FFlushFailed || ::fsync(FFd) != 0 || ::rename(FTemporary.c_str(), FTarget.c_str()) != 0)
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
