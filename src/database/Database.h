#pragma once
// The signature database file: a bzip2 stream of the database text, scrambled with the
// program's running-key cipher. Nothing stands before or after the stream.

#include "core/ReadFile.h"
#include "core/TextList.h"
#include "database/MemoryStream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace grendix {

struct CipherKey {
  uint16_t Multiplier, Increment, StartKey;
};

// The key every database file of the program is scrambled with.
inline constexpr CipherKey GrendixCipherKey{0x6A3D, 0x2C51, 0x9E27};

// Descrambles COUNT bytes of SRC into DST (which may be SRC). Returns false and leaves DST
// untouched when EXPECTED differs from COUNT.
bool DecryptBuffer(const void* src, uint32_t count, void* dst, uint32_t expected, CipherKey key);

// The inverse of DecryptBuffer, for whatever produces database files.
bool EncryptBuffer(const void* src, uint32_t count, void* dst, uint32_t expected, CipherKey key);

// The largest database file the program reads. A real database is a few kilobytes; this leaves
// room for several million lines.
inline constexpr size_t MaxDatabaseFileBytes = size_t{64} << 20;
// The largest text a database may decompress to (a million-line database is about 50 MB). A
// few hundred bytes of bzip2 can expand to gigabytes; past this bound it is a failed
// decompression like any other. The fuzz build sets a small bound (GRENDIX_FUZZ_MAX_TEXT), so
// that each run stays cheap; the logic past the bound is the same.
#ifdef GRENDIX_FUZZ_MAX_TEXT
inline constexpr size_t MaxDatabaseTextBytes = GRENDIX_FUZZ_MAX_TEXT;
#else
inline constexpr size_t MaxDatabaseTextBytes = size_t{256} << 20;
#endif

// Replaces STREAM's content, a bzip2 stream from its first byte, by the decompressed bytes and
// sets the read position to 0. A stream cut before its end marker gives what its complete
// blocks hold; the result says whether the end marker was there. Throws EDecompressError on a
// corrupt stream, on bytes after the end marker, on a second stream and on more than MAXBYTES
// of output; STREAM then keeps its bytes, its position where decompression stopped.
bool DecompressInPlace(TMemoryStream& stream, size_t maxBytes = MaxDatabaseTextBytes);

// DecompressInPlace without holding the output: SINK gets it piece by piece and STREAM keeps
// its bytes. What SINK throws passes out with the read position where decompression stopped.
bool DecompressTo(TMemoryStream& stream, size_t maxBytes,
                  const std::function<void(std::string_view)>& sink);

// The most lines a database may hold. Each line costs the list a few dozen bytes however short,
// so a text of nothing but line ends would need many times its size; past this bound loading
// fails like a corrupt stream.
inline constexpr size_t MaxDatabaseLines = size_t{8} << 20;

// Replaces DatabaseLines by the lines of the database file PATH. Throws EFOpenError when the
// file cannot be opened or is no regular file, and EInOutError when it cannot be read or is
// larger than MaxDatabaseFileBytes; a decompression failure, more than MaxDatabaseLines lines
// among them, is swallowed and the lines then come from where decompression stopped.
void LoadDatabase(const std::string& path, TTextList& DatabaseLines);

// LoadDatabase on bytes already in memory, with MAXLINES in place of MaxDatabaseLines.
void LoadDatabaseBytes(std::string bytes, TTextList& DatabaseLines,
                       size_t maxLines = MaxDatabaseLines);

// How decompressing a database's bytes ended.
enum TDatabaseEnding { deComplete, deCut, deFailed };

// LoadDatabaseBytes that tells how decompression ended instead of hiding it. On deFailed,
// TOOLARGE gets the bound that was passed, or stays empty when the bytes are no sound bzip2
// stream. The lines are what LoadDatabaseBytes would load.
TDatabaseEnding LoadDatabaseBytesChecked(std::string bytes, TTextList& DatabaseLines,
                                         std::string& tooLarge, size_t maxLines = MaxDatabaseLines);

// The database file for TEXT's lines: CR LF after every line, one bzip2 stream, scrambled.
std::string PackDatabase(const TTextList& lines, CipherKey key = GrendixCipherKey);

// The text of a database file, strictly: throws EDecompressError where LoadDatabase would
// swallow the failure, and on a stream cut before its end marker.
std::string UnpackDatabase(std::string bytes, CipherKey key = GrendixCipherKey);

}  // namespace grendix
