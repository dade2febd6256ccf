/*
 * Scrambles and descrambles database bytes with a 16-bit running key: each byte is XORed with the
 * key's high byte, and the key then advances from that byte's plain value, so one wrong byte
 * throws off every byte after it.
 */
#include "database/Database.h"

#include <cstring>

namespace grendix {
namespace {

// Both directions feed the plain byte into the running key.
inline uint16_t NextKey(uint16_t key, uint8_t plain, CipherKey cipher) {
  // The cast keeps the low 16 bits, so the product and the sum wrap modulo 65536.
  return static_cast<uint16_t>(((plain + (key & 0xFF)) & 0xFF) * cipher.Multiplier +
                               cipher.Increment);
}

}  // namespace

bool DecryptBuffer(const void* src, uint32_t count, void* dst, uint32_t expected, CipherKey key) {
  if (count != expected) return false;
  const auto* in = static_cast<const uint8_t*>(src);
  auto* out = static_cast<uint8_t*>(dst);
  uint16_t running = key.StartKey;
  for (uint32_t i = 0; i < count; ++i) {
    // The plain byte must be known before the key advances, because NextKey takes the plain byte
    // and not the scrambled one.
    uint8_t plain = static_cast<uint8_t>(in[i] ^ (running >> 8));
    out[i] = plain;
    running = NextKey(running, plain, key);
  }
  return true;
}

bool EncryptBuffer(const void* src, uint32_t count, void* dst, uint32_t expected, CipherKey key) {
  if (count != expected) return false;
  const auto* in = static_cast<const uint8_t*>(src);
  auto* out = static_cast<uint8_t*>(dst);
  uint16_t running = key.StartKey;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t plain = in[i];
    out[i] = static_cast<uint8_t>(plain ^ (running >> 8));
    running = NextKey(running, plain, key);
  }
  return true;
}

}  // namespace grendix
