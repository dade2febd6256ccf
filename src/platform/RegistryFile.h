#pragma once
// The text form of the registry store: a header line, then one section per key with its values,
// in the manner of a registry export file:
//
//   Kestrune Grendix registry 1
//
//   [HKEY_CURRENT_USER\Software\Morvath\Grendix]
//   "ScanDate"="27.08.2014 14:05:09"
//   "Count"=dword:0000002a
//   "Blob"=hex:01,ff
//   @=hex(7):61,00,00
//
// Quoted texts escape "\" and the quote as \\ and \", and control bytes as \xHH; other bytes
// stand as they are. "@" is the default value. REG_SZ, REG_DWORD (four bytes) and REG_BINARY
// have their own forms; every other type is written as hex(type).

#include "platform/RegistryValue.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grendix {

struct TRegistryKey {
  // The full path from the root name, as the key was first written ("HKEY_CURRENT_USER\...").
  std::string Path;
  std::vector<TRegistryValue> Values;
};

// Keys by the ANSI lower-case form of their path: key and value names ignore case.
using TRegistryKeys = std::map<std::string, TRegistryKey>;

inline constexpr const char* RegistryFileHeader = "Kestrune Grendix registry 1";

// The keys of a store file. Empty text is an empty store. nullopt when the text is damaged in
// any way (no header, a line that does not parse, a value outside a key, a key or value twice),
// so that nothing ever writes back a store it only partly understood.
std::optional<TRegistryKeys> ParseRegistryFile(std::string_view text);

// The text of a store, CR LF after every line; ParseRegistryFile gives the same keys back.
std::string FormatRegistryFile(const TRegistryKeys& keys);

// Whether PATH is a usable key path: components separated by single "\", none empty, no control
// bytes. The empty path is the root itself.
bool IsValidKeyPath(std::string_view path);

}  // namespace grendix
