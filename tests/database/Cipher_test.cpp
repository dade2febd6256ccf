/*
 * Tests EncryptBuffer and DecryptBuffer from the database code. It checks fixed known outputs for
 * two keys, round trips of random bytes, decrypting in place, and that another key gives other
 * bytes. It also checks refusal when the source and destination counts differ.
 */
#include "database/Database.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace grendix {
namespace {

// Writes into a buffer of the same size and records a test failure if the call returns false.
std::string Encrypt(const std::string& plain, CipherKey key) {
  std::string out(plain.size(), '\0');
  EXPECT_TRUE(EncryptBuffer(plain.data(), static_cast<uint32_t>(plain.size()), out.data(),
                            static_cast<uint32_t>(plain.size()), key));
  return out;
}

std::string Decrypt(const std::string& scrambled, CipherKey key) {
  std::string out(scrambled.size(), '\0');
  EXPECT_TRUE(DecryptBuffer(scrambled.data(), static_cast<uint32_t>(scrambled.size()), out.data(),
                            static_cast<uint32_t>(scrambled.size()), key));
  return out;
}

struct TKnownAnswer {
  std::string Plain;
  CipherKey Key;
  std::string Scrambled;
};

// The first row is worked by hand: the running key takes the plain byte, and the sum wraps at
// 256 before the multiplication while the product wraps at 65,536 (second row).
TEST(Cipher, MatchesKnownAnswers) {
  const TKnownAnswer cases[] = {
      {"ABC", {0x0101, 0x0005, 0x0102}, "\x40\x01\xc9"},
      {std::string("Grendix\r\n\x00\xff", 11),
       {0xF00D, 0xBEEF, 0xFFFF},
       "\xb8\x10\xbe\x3a\x20\x7f\x29\xac\x6f\x59\xe0"},
  };
  // Both directions are checked, so each row also shows that DecryptBuffer undoes EncryptBuffer.
  for (const TKnownAnswer& c : cases) {
    EXPECT_EQ(Encrypt(c.Plain, c.Key), c.Scrambled);
    EXPECT_EQ(Decrypt(c.Scrambled, c.Key), c.Plain);
  }
}

TEST(Cipher, RoundTripsAnyBytesWithAnyKey) {
  // A fixed seed gives the same random bytes on every run.
  std::mt19937 random(7);
  const CipherKey keys[] = {GrendixCipherKey, {0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF}, {1, 0, 0x8000}};
  for (CipherKey key : keys) {
    // The sizes reach 70000, past 65,536.
    for (size_t size : {size_t{1}, size_t{2}, size_t{255}, size_t{70000}}) {
      std::string plain(size, '\0');
      for (char& c : plain) c = static_cast<char>(random());
      std::string scrambled = Encrypt(plain, key);
      EXPECT_EQ(Decrypt(scrambled, key), plain) << "size " << size;
    }
  }
}

TEST(Cipher, DescramblesInPlace) {
  std::string plain = "%%af%%\\Foo=;Foo Bar;\r\n";
  std::string buffer = Encrypt(plain, GrendixCipherKey);
  auto size = static_cast<uint32_t>(buffer.size());
  // Source and destination are the same pointer.
  ASSERT_TRUE(DecryptBuffer(buffer.data(), size, buffer.data(), size, GrendixCipherKey));
  EXPECT_EQ(buffer, plain);
}

TEST(Cipher, AnotherKeyGivesOtherBytes) {
  std::string plain(64, 'x');
  CipherKey other = GrendixCipherKey;
  // Flipping one bit of the start key must be enough to stop the plain text from coming back.
  other.StartKey ^= 0x0100;
  EXPECT_NE(Decrypt(Encrypt(plain, GrendixCipherKey), other), plain);
}

TEST(Cipher, RefusesDifferingCountsAndLeavesTheDestination) {
  const char src[4] = {1, 2, 3, 4};
  // Both functions share one signature, so the same checks run on each through a function pointer.
  for (auto call : {&DecryptBuffer, &EncryptBuffer}) {
    char dst[4] = {9, 9, 9, 9};
    EXPECT_FALSE(call(src, 4, dst, 3, GrendixCipherKey));
    EXPECT_EQ(std::string(dst, 4), std::string(4, '\x09'));
    // Equal zero counts succeed and write nothing.
    EXPECT_TRUE(call(src, 0, dst, 0, GrendixCipherKey));
    EXPECT_EQ(std::string(dst, 4), std::string(4, '\x09'));
  }
}

}  // namespace
}  // namespace grendix
