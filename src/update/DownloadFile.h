#pragma once

#include <string>
#include <string_view>

namespace grendix {

// The file a download writes: the bytes go to a new file beside the target that only this user
// can read (0600), each block as it arrives, and become the target only when Commit has flushed
// them to disk and renamed the file over it. Until then, and whenever the download fails or is
// cancelled, the target stays as it was; a file that was never committed is removed with this
// object.
class TDownloadFile {
 public:
  // Throws EFCreateError(TARGET) when the file cannot be made beside it.
  explicit TDownloadFile(std::string target);
  ~TDownloadFile();
  TDownloadFile(const TDownloadFile&) = delete;
  TDownloadFile& operator=(const TDownloadFile&) = delete;

  // Hands BYTES to the file, so that others reading it see them. Throws EFCreateError(target)
  // when they cannot be written.
  void Write(std::string_view bytes);
  // Flushes, renames over the target and flushes the folder. Throws EFCreateError(target).
  void Commit();

  // The descriptor the bytes are written through; open, and after Commit naming the target's
  // contents, for as long as this object lives. It shows every byte written so far.
  int Descriptor() const { return FFd; }

 private:
  std::string FTarget;
  std::string FTemporary;
  int FFd = -1;
  bool FCommitted = false;
};

}  // namespace grendix
