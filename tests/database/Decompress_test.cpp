#include "Bzip2Fixture.h"
#include "database/Database.h"
#include "database/DecompressError.h"

#include <gtest/gtest.h>

namespace grendix {
namespace {

using test::Bzip2;
using test::RandomLines;

TEST(DecompressInPlace, ReplacesTheContentAndRewinds) {
  const std::string text = RandomLines(300000);
  TMemoryStream stream(Bzip2(text));
  stream.Seek(17);  // decompression starts from the first byte wherever the position is
  DecompressInPlace(stream);
  EXPECT_EQ(stream.Bytes(), text);
  EXPECT_EQ(stream.Position(), 0u);
}

TEST(DecompressInPlace, EmptyStreamGivesEmptyContent) {
  TMemoryStream stream;
  EXPECT_NO_THROW(DecompressInPlace(stream));
  EXPECT_EQ(stream.Size(), 0u);
}

// A stream cut before its end marker is no failure: the complete blocks load, nothing else.
TEST(DecompressInPlace, CutStreamGivesItsCompleteBlocks) {
  const std::string text = RandomLines(350000, 2);
  const std::string whole = Bzip2(text, 1);  // four blocks of about 100,000 bytes

  TMemoryStream lateCut(whole.substr(0, whole.size() - 100));
  ASSERT_NO_THROW(DecompressInPlace(lateCut));
  EXPECT_GE(lateCut.Size(), 290000u);
  EXPECT_LT(lateCut.Size(), text.size());
  EXPECT_EQ(lateCut.Bytes(), text.substr(0, lateCut.Size()));
  EXPECT_EQ(lateCut.Position(), 0u);

  TMemoryStream earlyCut(whole.substr(0, 1000));
  ASSERT_NO_THROW(DecompressInPlace(earlyCut));
  EXPECT_EQ(earlyCut.Size(), 0u);
}

// A few hundred bytes of bzip2 may stand for gigabytes; past the bound it fails like any other
// corrupt stream, and whether the end marker was read is told apart from a cut stream.
TEST(DecompressInPlace, OutputPastTheBoundFailsAndTheEndMarkerIsReported) {
  const std::string bomb = Bzip2(std::string(2000000, '\n'));
  ASSERT_LT(bomb.size(), 1000u);
  TMemoryStream stream(bomb);
  EXPECT_THROW(DecompressInPlace(stream, 1000000), EDecompressError);
  EXPECT_EQ(stream.Bytes(), bomb);

  TMemoryStream exact(bomb);
  EXPECT_TRUE(DecompressInPlace(exact, 2000000));
  EXPECT_EQ(exact.Size(), 2000000u);

  TMemoryStream cut(bomb.substr(0, bomb.size() - 4));
  EXPECT_FALSE(DecompressInPlace(cut));
}

struct TFailureCase {
  const char* Name;
  std::string Bytes;
  // Where the read position must stand afterwards; 0 means "a multiple of 65,536 short of the
  // end", for corruption found part-way.
  size_t Position;
};

std::string Corrupted(std::string bytes, size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
  return bytes;
}

TEST(DecompressInPlace, FailureKeepsTheBytesAndTheReadPosition) {
  const std::string small = Bzip2("a line\r\n");
  const std::string big = Bzip2(RandomLines(600000, 3), 1);
  ASSERT_GT(big.size(), 3u * 65536);
  const std::string notBzip2(100000, 'x');
  const TFailureCase cases[] = {
      {"not bzip2, short", "hello", 5},
      {"not bzip2, longer than one chunk", notBzip2, 65536},
      {"one byte after the end marker", small + "x", small.size() + 1},
      {"a second stream", small + small, 2 * small.size()},
      {"garbage after a long stream", big + "trailing", big.size() + 8},
      {"corrupt first block of a long stream", Corrupted(big, 5000), 0},
  };
  for (const TFailureCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryStream stream(c.Bytes);
    EXPECT_THROW(DecompressInPlace(stream), EDecompressError);
    EXPECT_EQ(stream.Bytes(), c.Bytes);
    if (c.Position != 0) {
      EXPECT_EQ(stream.Position(), c.Position);
    } else {
      EXPECT_EQ(stream.Position() % 65536, 0u);
      EXPECT_GT(stream.Position(), 0u);
      EXPECT_LT(stream.Position(), c.Bytes.size());
    }
  }
}

}  // namespace
}  // namespace grendix
