#include "database/Database.h"

#include "core/Errors.h"
#include "database/DecompressError.h"

#include <bzlib.h>

#include <cerrno>
#include <limits>

namespace grendix {
namespace {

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

TDatabaseEnding LoadDatabaseBytesChecked(std::string bytes, TTextList& DatabaseLines,
                                         std::string& tooLarge, size_t maxLines) {
  TMemoryStream stream(std::move(bytes));
  Descramble(stream, GrendixCipherKey);
  // The text is split as it comes out of the decompressor: it is never held whole beside its
  // lines, and the pieces are split while they are still in the cache.
  TLineSplitter splitter;
  bool complete = false;
  try {
    complete = DecompressTo(stream, MaxDatabaseTextBytes, [&](std::string_view piece) {
      splitter.Feed(piece);
      if (splitter.Count() > maxLines)
        throw EDecompressError(BZ_OUTBUFF_FULL,
                               "database has more than " + std::to_string(maxLines) + " lines");
    });
  } catch (const EDecompressError& error) {
    // Not a database of ours: the lines then come from where decompression stopped reading.
    DatabaseLines.SetText(stream.Remaining());
    if (error.Code == BZ_OUTBUFF_FULL) tooLarge = error.what();
    return deFailed;
  }
  splitter.Finish(DatabaseLines);
  return complete ? deComplete : deCut;
}

void LoadDatabaseBytes(std::string bytes, TTextList& DatabaseLines, size_t maxLines) {
  // Start-up goes on without a word whatever the bytes were; the scan says what it lacks.
  std::string tooLarge;
  LoadDatabaseBytesChecked(std::move(bytes), DatabaseLines, tooLarge, maxLines);
}

void LoadDatabase(const std::string& path, TTextList& DatabaseLines) {
  LoadDatabaseBytes(ReadFile(path, MaxDatabaseFileBytes), DatabaseLines);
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
  if (!DecompressInPlace(stream))
    throw EDecompressError(BZ_UNEXPECTED_EOF, "bzip2 stream ends before its end marker");
  return stream.Release();
}

}  // namespace grendix
