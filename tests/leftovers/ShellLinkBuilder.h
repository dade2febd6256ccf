#pragma once
// Shortcuts for tests, written by the published Shell Link layout: a header, an optional
// LinkInfo with a local path, string data and an optional environment-variable block.

#include <cstdint>
#include <string>

namespace grendix::test {

struct TShellLinkParts {
  std::string LocalPath;             // LinkInfo's local base path (ANSI); empty: no LinkInfo
  std::u16string UnicodeLocalPath;   // also the Unicode one (a LinkInfo header of 0x24 bytes)
  std::u16string Arguments;          // COMMAND_LINE_ARGUMENTS
  std::u16string EnvironmentTarget;  // an EnvironmentVariableDataBlock's target
  bool IdList = true;                // a (meaningless) target ID list before LinkInfo
};

inline void Put32(std::string& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i));
}

inline void Put16(std::string& bytes, uint16_t value) {
  bytes += static_cast<char>(value);
  bytes += static_cast<char>(value >> 8);
}

inline std::string Utf16Bytes(const std::u16string& text) {
  std::string bytes;
  for (char16_t unit : text) Put16(bytes, static_cast<uint16_t>(unit));
  return bytes;
}

inline std::string ShellLinkBytes(const TShellLinkParts& parts) {
  uint32_t flags = 0x80;  // IsUnicode
  if (parts.IdList) flags |= 0x1;
  if (!parts.LocalPath.empty()) flags |= 0x2;
  if (!parts.Arguments.empty()) flags |= 0x20;
  if (!parts.EnvironmentTarget.empty()) flags |= 0x200;
  std::string bytes;
  Put32(bytes, 0x4C);
  bytes += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
  Put32(bytes, flags);
  bytes.resize(0x4C, '\0');
  if (parts.IdList) {
    Put16(bytes, 6);
    bytes += std::string("\x04\x00\x1F\x50\x00\x00", 6);
  }
  if (!parts.LocalPath.empty()) {
    const bool unicode = !parts.UnicodeLocalPath.empty();
    const uint32_t header = unicode ? 0x24 : 0x1C;
    const std::string volume =
        std::string("\x10\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x10\x00\x00\x00", 16);
    std::string body = volume;
    const uint32_t volumeAt = header;
    const uint32_t baseAt = header + static_cast<uint32_t>(body.size());
    body += parts.LocalPath + '\0';
    const uint32_t suffixAt = header + static_cast<uint32_t>(body.size());
    body += '\0';
    uint32_t unicodeAt = 0, unicodeSuffixAt = 0;
    if (unicode) {
      unicodeAt = header + static_cast<uint32_t>(body.size());
      body += Utf16Bytes(parts.UnicodeLocalPath) + std::string(2, '\0');
      unicodeSuffixAt = header + static_cast<uint32_t>(body.size());
      body += std::string(2, '\0');
    }
    std::string info;
    Put32(info, header + static_cast<uint32_t>(body.size()));
    Put32(info, header);
    Put32(info, 1);  // VolumeIDAndLocalBasePath
    Put32(info, volumeAt);
    Put32(info, baseAt);
    Put32(info, 0);
    Put32(info, suffixAt);
    if (unicode) {
      Put32(info, unicodeAt);
      Put32(info, unicodeSuffixAt);
    }
    bytes += info + body;
  }
  if (!parts.Arguments.empty()) {
    Put16(bytes, static_cast<uint16_t>(parts.Arguments.size()));
    bytes += Utf16Bytes(parts.Arguments);
  }
  if (!parts.EnvironmentTarget.empty()) {
    Put32(bytes, 0x314);
    Put32(bytes, 0xA0000001);
    bytes += std::string(260, '\0');
    std::string wide = Utf16Bytes(parts.EnvironmentTarget);
    wide.resize(520, '\0');
    bytes += wide;
  }
  Put32(bytes, 0);  // the terminal block
  return bytes;
}

}  // namespace grendix::test
