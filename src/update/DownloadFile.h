#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace grendix {

// The file a download writes: the bytes go to a new file beside the target that only this user
// can read (0600), and become the target only when Commit has flushed them to disk and renamed
// the file over it. Until then, and whenever the download fails or is cancelled, the target
// stays as it was; a file that was never committed is removed with this object.
// Small writes are gathered into larger ones, and while a large download goes on, what it has
// written is flushed to disk behind it (on a thread of its own), so that Commit's flush has
// little left to do.
class TDownloadFile {
 public:
  // Throws EFCreateError(TARGET) when the file cannot be made beside it.
  explicit TDownloadFile(std::string target);
  ~TDownloadFile();
  TDownloadFile(const TDownloadFile&) = delete;
  TDownloadFile& operator=(const TDownloadFile&) = delete;

  // Throws EFCreateError(target) when the bytes cannot be written.
  void Write(std::string_view bytes);
  // Hands every byte given so far to the file, so that others reading it see them. Throws
  // EFCreateError(target).
  void Flush();
  // Flushes, renames over the target and flushes the folder. Throws EFCreateError(target).
  void Commit();

  // The descriptor the bytes are written through; open, and after Commit naming the target's
  // contents, for as long as this object lives. It shows the bytes given so far after Flush.
  int Descriptor() const { return FFd; }

 private:
  void WriteOut(std::string_view bytes);
  void FlushBehind();
  void FlushLoop();
  void StopFlushingBehind();

  std::string FTarget;
  std::string FTemporary;
  int FFd = -1;
  bool FCommitted = false;
  std::unique_ptr<char[]> FGathered;
  size_t FGatheredSize = 0;
  uint64_t FWritten = 0;      // bytes handed to the file
  uint64_t FWriteBackAt = 0;  // where the disk was last asked to start writing
  uint64_t FFlushedAt = 0;    // what the flushing thread was last asked to flush

  // The flushing thread, made once the file is large; it flushes while FFlushWanted is set.
  std::thread FFlusher;
  std::mutex FFlushMutex;
  std::condition_variable FFlushWake;
  bool FFlushWanted = false;
  bool FFlushStop = false;
  bool FFlushFailed = false;
  bool FNoFlusher = false;  // the thread could not be made
};

}  // namespace grendix
