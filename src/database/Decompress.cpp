#include "database/Database.h"
#include "database/DecompressError.h"

#include <bzlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace grendix {
namespace {

constexpr size_t ChunkSize = 65536;

#ifdef GRENDIX_FUZZ_MAX_TEXT
// libbz2 takes up to 3.6 MB for a block's table. Under the fuzz build's sanitizer every such
// allocation is a fresh mapping, faulted in page by page and unmapped again, which cost most of a
// run; the fuzz build keeps freed blocks for the next run instead.
struct TKeptBlocks {
  std::vector<void*> Free;  // each with its size in the header before it
  ~TKeptBlocks() {
    for (void* block : Free) std::free(static_cast<char*>(block) - 16);
  }
};

TKeptBlocks& Kept() {
  static TKeptBlocks kept;
  return kept;
}

void* KeptAlloc(void*, int items, int size) {
  const size_t bytes = static_cast<size_t>(items) * static_cast<size_t>(size);
  std::vector<void*>& free = Kept().Free;
  for (auto it = free.begin(); it != free.end(); ++it) {
    size_t kept = 0;
    std::memcpy(&kept, static_cast<char*>(*it) - 16, sizeof kept);
    if (kept == bytes) {
      void* block = *it;
      free.erase(it);
      return block;
    }
  }
  char* block = static_cast<char*>(std::malloc(bytes + 16));
  if (!block) return nullptr;
  std::memcpy(block, &bytes, sizeof bytes);
  return block + 16;
}

void KeptFree(void*, void* block) {
  if (block) Kept().Free.push_back(block);
}
#endif

// libbz2's decompressor fed from a memory stream one chunk at a time; each chunk it takes
// advances the stream's read position, which is where a failure leaves it.
class TBzip2Reader {
 public:
  explicit TBzip2Reader(TMemoryStream& source) : FSource(source) {
#ifdef GRENDIX_FUZZ_MAX_TEXT
    FBz.bzalloc = KeptAlloc;
    FBz.bzfree = KeptFree;
#endif
    int result = BZ2_bzDecompressInit(&FBz, 0, 0);
    if (result != BZ_OK) throw EDecompressError(result);
  }
  ~TBzip2Reader() {
    BZ2_bzDecompressEnd(&FBz);
  }
  TBzip2Reader(const TBzip2Reader&) = delete;
  TBzip2Reader& operator=(const TBzip2Reader&) = delete;

  // Up to COUNT decompressed bytes; fewer only when the source has run out. The end-of-stream
  // result is not special: input left after it makes the next call fail.
  size_t Read(char* buffer, size_t count) {
    FBz.next_out = buffer;
    FBz.avail_out = static_cast<unsigned>(count);
    while (FBz.avail_out > 0) {
      if (FBz.avail_in == 0) {
        std::string_view taken = FSource.Take(ChunkSize);
        if (taken.empty()) break;
        // libbz2 only reads its input, whatever the pointer's type says.
        FBz.next_in = const_cast<char*>(taken.data());
        FBz.avail_in = static_cast<unsigned>(taken.size());
      }
      int result = BZ2_bzDecompress(&FBz);
      if (result < 0) throw EDecompressError(result);
      FEnded = result == BZ_STREAM_END;
    }
    return count - FBz.avail_out;
  }
  // Whether the stream's end marker has been read.
  bool Ended() const {
    return FEnded;
  }

 private:
  TMemoryStream& FSource;
  bz_stream FBz{};
  bool FEnded = false;
};

}  // namespace

bool DecompressTo(TMemoryStream& stream, size_t maxBytes,
                  const std::function<void(std::string_view)>& sink) {
  stream.Seek(0);
  TBzip2Reader reader(stream);
  std::unique_ptr<char[]> transfer(new char[ChunkSize]);
  size_t total = 0;
  for (;;) {
    size_t got = reader.Read(transfer.get(), ChunkSize);
    if (got == 0) break;
    if (got > maxBytes - total)
      throw EDecompressError(BZ_OUTBUFF_FULL, "bzip2 stream decompresses to more than " +
                                                  std::to_string(maxBytes) + " bytes");
    total += got;
    sink(std::string_view(transfer.get(), got));
  }
  return reader.Ended();
}

bool DecompressInPlace(TMemoryStream& stream, size_t maxBytes) {
  std::string output;
  // Database text shrinks to about an eighth; room for that saves copying the text as it grows.
  // Pages of the room that the text does not fill are never touched.
  constexpr size_t MaxRoom = size_t{64} << 20;
  output.reserve(std::min({stream.Size() < MaxRoom / 8 ? stream.Size() * 8 : MaxRoom, maxBytes}));
  bool ended =
      DecompressTo(stream, maxBytes, [&output](std::string_view piece) { output.append(piece); });
  stream.Assign(std::move(output));
  return ended;
}

}  // namespace grendix
