#pragma once
// Detached Ed25519 signatures over a setup program's bytes, written as base64 (the original
// alphabet, with padding). The publisher signs; the program checks before it starts a setup.

#include <optional>
#include <string>
#include <string_view>

namespace grendix {

struct TKeyPair {
  std::string PublicKey;  // 32 raw bytes
  std::string SecretKey;  // 64 raw bytes
};

TKeyPair NewKeyPair();

std::string ToBase64(std::string_view bytes);
// Nothing when TEXT is not base64.
std::optional<std::string> FromBase64(std::string_view text);

// Base64 signature of BYTES. Throws std::invalid_argument when SECRETKEY is not 64 bytes.
std::string SignSetup(std::string_view bytes, std::string_view secretKey);

// Whether SIGNATURE (base64) is PUBLICKEY's (base64) signature of BYTES. Malformed input is
// simply not valid.
bool VerifySetup(std::string_view bytes, std::string_view signature, std::string_view publicKey);

}  // namespace grendix
