// Database bytes from memory. The first byte picks the road: odd feeds the rest straight to the
// decompressor (so the fuzzer reaches libbz2 without learning the cipher), even loads the rest
// as a database file.
#include "core/TextList.h"
#include "database/Database.h"
#include "database/DecompressError.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  grendix::TTextList lines;
  if (data[0] & 1) {
    grendix::TMemoryStream stream(bytes);
    try {
      grendix::DecompressInPlace(stream);
      if (stream.Position() != 0) std::abort();
    } catch (const grendix::EDecompressError&) {
      // A failure keeps the bytes, and stops on a chunk boundary or at the end.
      if (stream.Bytes() != bytes) std::abort();
      if (stream.Position() % 65536 != 0 && stream.Position() != stream.Size()) std::abort();
    }
    lines.SetText(stream.Remaining());
  } else {
    grendix::LoadDatabaseBytes(bytes, lines);
  }
  // Every line is whole text: no line end and no NUL inside.
  for (const std::string& line : lines.Lines())
    if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) std::abort();
  return 0;
}
