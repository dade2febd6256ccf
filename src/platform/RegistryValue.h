#pragma once

#include <cstdint>
#include <string>

namespace grendix {

// Value types keep the registry's numbers, so a store file shows them as the platform would.
enum TRegistryType : std::uint32_t {
  REG_NONE = 0,
  REG_SZ = 1,
  REG_EXPAND_SZ = 2,
  REG_BINARY = 3,
  REG_DWORD = 4,
  REG_DWORD_BIG_ENDIAN = 5,
  REG_LINK = 6,
  REG_MULTI_SZ = 7,
  REG_QWORD = 11,
};

// One named value of a key. DATA holds the raw bytes: a string's characters (no terminating
// NUL), a DWORD's four bytes in little-endian order. The empty name is the key's default value.
struct TRegistryValue {
  std::string Name;
  std::uint32_t Type = REG_NONE;
  std::string Data;

  bool operator==(const TRegistryValue&) const = default;
};

// A REG_DWORD value holding NUMBER.
inline TRegistryValue DwordValue(const std::string& name, std::uint32_t number) {
  std::string data(4, '\0');
  for (int i = 0; i < 4; ++i)
    data[static_cast<size_t>(i)] = static_cast<char>((number >> (8 * i)) & 0xFF);
  return {name, REG_DWORD, data};
}

}  // namespace grendix
