#include "database/Database.h"
#include "database/DecompressError.h"

#include <bzlib.h>

#include <algorithm>
#include <memory>
#include <string>

namespace grendix {
namespace {

constexpr size_t ChunkSize = 65536;

// libbz2's decompressor fed from a memory stream one chunk at a time; each chunk it takes
// advances the stream's read position, which is where a failure leaves it.
class TBzip2Reader {
 public:
  explicit TBzip2Reader(TMemoryStream& source) : FSource(source), FInput(new char[ChunkSize]) {
    int result = BZ2_bzDecompressInit(&FBz, 0, 0);
    if (result != BZ_OK) throw EDecompressError(result);
  }
  ~TBzip2Reader() { BZ2_bzDecompressEnd(&FBz); }
  TBzip2Reader(const TBzip2Reader&) = delete;
  TBzip2Reader& operator=(const TBzip2Reader&) = delete;

  // Up to COUNT decompressed bytes; fewer only when the source has run out. The end-of-stream
  // result is not special: input left after it makes the next call fail.
  size_t Read(char* buffer, size_t count) {
    FBz.next_out = buffer;
    FBz.avail_out = static_cast<unsigned>(count);
    while (FBz.avail_out > 0) {
      if (FBz.avail_in == 0) {
        size_t got = FSource.Read(FInput.get(), ChunkSize);
        if (got == 0) break;
        FBz.next_in = FInput.get();
        FBz.avail_in = static_cast<unsigned>(got);
      }
      int result = BZ2_bzDecompress(&FBz);
      if (result < 0) throw EDecompressError(result);
      FEnded = result == BZ_STREAM_END;
    }
    return count - FBz.avail_out;
  }
  // Whether the stream's end marker has been read.
  bool Ended() const { return FEnded; }

 private:
  TMemoryStream& FSource;
  std::unique_ptr<char[]> FInput;
  bz_stream FBz{};
  bool FEnded = false;
};

}  // namespace

bool DecompressInPlace(TMemoryStream& stream, size_t maxBytes) {
  stream.Seek(0);
  std::string output;
  // Database text shrinks to about an eighth; room for that saves copying the text as it grows.
  // Pages of the room that the text does not fill are never touched.
  constexpr size_t MaxRoom = size_t{64} << 20;
  output.reserve(std::min({stream.Size() < MaxRoom / 8 ? stream.Size() * 8 : MaxRoom, maxBytes}));
  bool ended = false;
  {
    TBzip2Reader reader(stream);
    std::unique_ptr<char[]> transfer(new char[ChunkSize]);
    for (;;) {
      size_t got = reader.Read(transfer.get(), ChunkSize);
      if (got == 0) break;
      if (got > maxBytes - output.size())
        throw EDecompressError(BZ_OUTBUFF_FULL, "bzip2 stream decompresses to more than " +
                                                    std::to_string(maxBytes) + " bytes");
      output.append(transfer.get(), got);
    }
    ended = reader.Ended();
  }
  stream.Assign(std::move(output));
  return ended;
}

}  // namespace grendix
