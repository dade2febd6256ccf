/*
 * Signs and checks setup programs with libsodium's Ed25519 detached signatures, carrying keys and
 * signatures as base64 text in the original alphabet. Each public function calls sodium_init
 * first; libsodium allows repeated calls. SignSetup makes the raw 64-byte signature and encodes
 * it. VerifySetup decodes both its inputs and checks their exact lengths before it verifies.
 */
#include "update/SetupSignature.h"

#include <sodium.h>

#include <stdexcept>

namespace grendix {
namespace {

void InitSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
}

const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

TKeyPair NewKeyPair() {
  InitSodium();
  TKeyPair pair;
  pair.PublicKey.resize(crypto_sign_PUBLICKEYBYTES);
  pair.SecretKey.resize(crypto_sign_SECRETKEYBYTES);
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.PublicKey.data()),
                      reinterpret_cast<unsigned char*>(pair.SecretKey.data()));
  return pair;
}

std::string ToBase64(std::string_view bytes) {
  InitSodium();
  // The encoded length counts the NUL that sodium_bin2base64 writes at the end: 64 bytes give 88
  // characters plus 1.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), Bytes(bytes), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

std::optional<std::string> FromBase64(std::string_view text) {
  InitSodium();
  // Decoded bytes never outnumber the text's characters, so this size always holds the result; it
  // is cut to the decoded length below.
  std::string bytes(text.size(), '\0');
  size_t length = 0;
  const char* end = nullptr;
  // With no characters to ignore, decoding stops at the first character outside the alphabet, so
  // END short of the text's end rejects trailing junk.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

std::string SignSetup(std::string_view bytes, std::string_view secretKey) {
  InitSodium();
  // crypto_sign_detached reads a full 64-byte key, so a shorter key must never reach it.
  if (secretKey.size() != crypto_sign_SECRETKEYBYTES) {
    throw std::invalid_argument("a secret key has " + std::to_string(crypto_sign_SECRETKEYBYTES) +
                                " bytes");
  }
  std::string signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr, Bytes(bytes),
                       bytes.size(), Bytes(secretKey));
  return ToBase64(signature);
}

bool VerifySetup(std::string_view bytes, std::string_view signature, std::string_view publicKey) {
  std::optional<std::string> rawSignature = FromBase64(signature);
  std::optional<std::string> rawKey = FromBase64(publicKey);
  // A signature or key that decodes to the wrong length is refused here, so the verify call only
  // ever reads 64 signature bytes and 32 key bytes.
  if (!rawSignature || !rawKey || rawSignature->size() != crypto_sign_BYTES ||
      rawKey->size() != crypto_sign_PUBLICKEYBYTES) {
    return false;
  }
  return crypto_sign_verify_detached(Bytes(*rawSignature), Bytes(bytes), bytes.size(),
                                     Bytes(*rawKey)) == 0;
}

}  // namespace grendix
