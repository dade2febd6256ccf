#include "database/Database.h"

#include "core/Errors.h"
#include "database/DecompressError.h"

#include <bzlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <limits>

namespace grendix {
namespace {

class TFileHandle {
 public:
  explicit TFileHandle(int fd) : FFd(fd) {}
  ~TFileHandle() {
    if (FFd >= 0) ::close(FFd);
  }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  int Fd() const { return FFd; }

 private:
  int FFd;
};

std::string ReadError(const std::string& path, int code) {
  return "Cannot read file " + path + ": " + std::strerror(code);
}

// Descrambles the whole stream in place with the program's key.
void Descramble(TMemoryStream& stream, CipherKey key) {
  if (stream.Size() > std::numeric_limits<uint32_t>::max())
    throw EInOutError("Database too large to descramble", EFBIG);
  auto size = static_cast<uint32_t>(stream.Size());
  DecryptBuffer(stream.Data(), size, stream.Data(), size, key);
}

std::string CompressBzip2(std::string_view text) {
  bz_stream bz{};
  int result = BZ2_bzCompressInit(&bz, 9, 0, 0);
  if (result != BZ_OK) throw EDecompressError(result);
  std::string output;
  char buffer[65536];
  bz.next_in = const_cast<char*>(text.data());
  size_t remaining = text.size();
  int action = BZ_RUN;
  do {
    if (bz.avail_in == 0 && remaining > 0) {
      unsigned take = remaining > (1u << 30) ? (1u << 30) : static_cast<unsigned>(remaining);
      bz.avail_in = take;
      remaining -= take;
    }
    if (remaining == 0) action = BZ_FINISH;
    bz.next_out = buffer;
    bz.avail_out = sizeof buffer;
    result = BZ2_bzCompress(&bz, action);
    if (result < 0) {
      BZ2_bzCompressEnd(&bz);
      throw EDecompressError(result);
    }
    output.append(buffer, sizeof buffer - bz.avail_out);
  } while (result != BZ_STREAM_END);
  BZ2_bzCompressEnd(&bz);
  return output;
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
  TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  // A folder opens on Linux but is no file to read, as on Windows.
  if (file.Fd() < 0 || ::fstat(file.Fd(), &info) != 0 || S_ISDIR(info.st_mode))
    throw EFOpenError(path);
  // Read straight into the result; a file that grows meanwhile, or a pipe, grows it further.
  std::string bytes(S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0, '\0');
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() + 65536);
    ssize_t got = ::read(file.Fd(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      throw EInOutError(ReadError(path, code), code);
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

void LoadDatabaseBytes(std::string bytes, TTextList& DatabaseLines) {
  TMemoryStream stream(std::move(bytes));
  Descramble(stream, GrendixCipherKey);
  try {
    DecompressInPlace(stream);
  } catch (const EDecompressError&) {
    // Not a database of ours: the lines then come from where decompression stopped reading,
    // and start-up goes on without a word.
  }
  DatabaseLines.SetText(stream.Remaining());
}

void LoadDatabase(const std::string& path, TTextList& DatabaseLines) {
  LoadDatabaseBytes(ReadFileBytes(path), DatabaseLines);
}

std::string PackDatabase(const TTextList& lines, CipherKey key) {
  std::string bytes = CompressBzip2(lines.Text());
  if (bytes.size() > std::numeric_limits<uint32_t>::max())
    throw EInOutError("Database too large to scramble", EFBIG);
  auto size = static_cast<uint32_t>(bytes.size());
  EncryptBuffer(bytes.data(), size, bytes.data(), size, key);
  return bytes;
}

std::string UnpackDatabase(std::string bytes, CipherKey key) {
  TMemoryStream stream(std::move(bytes));
  Descramble(stream, key);
  DecompressInPlace(stream);
  return stream.Release();
}

}  // namespace grendix
