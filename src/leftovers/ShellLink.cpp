/*
 * Parses a shell link file into its target, its arguments and a few other strings. TReader wraps
 * the bytes with little-endian reads that throw EGrendixError whenever a read would pass their
 * end. ReadShellLink checks the header and skips the ID list. It then takes the local path from
 * LinkInfo and reads the counted strings in their fixed order. Last, it scans the extra data
 * blocks for an environment-variable target when LinkInfo gave none.
 */
#include "leftovers/ShellLink.h"

#include "core/Errors.h"
#include "core/Utf16.h"

#include <cstdint>
#include <cstring>

namespace grendix {
namespace {

// These are bits of the header's flags word at offset 0x14. VolumeIdAndLocalBasePath is a bit of
// the LinkInfo flags instead.
constexpr uint32_t HasLinkTargetIdList = 0x1;
constexpr uint32_t HasLinkInfo = 0x2;
constexpr uint32_t HasName = 0x4;
constexpr uint32_t HasRelativePath = 0x8;
constexpr uint32_t HasWorkingDir = 0x10;
constexpr uint32_t HasArguments = 0x20;
constexpr uint32_t HasIconLocation = 0x40;
constexpr uint32_t IsUnicode = 0x80;
constexpr uint32_t VolumeIdAndLocalBasePath = 0x1;
constexpr uint32_t EnvironmentBlockSignature = 0xA0000001;

// Compared byte for byte with the 16 bytes that follow the header size.
constexpr unsigned char LinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

class TReader {
 public:
  explicit TReader(std::string_view bytes) : FBytes(bytes) {}

  uint32_t U16(size_t at) const {
    Need(at, 2);
    return Byte(at) | Byte(at + 1) << 8;
  }
  uint32_t U32(size_t at) const {
    Need(at, 4);
    // The top byte is widened to uint32_t before its shift of 24. The lower bytes promote to int,
    // where shifts of 8 and 16 fit.
    return Byte(at) | Byte(at + 1) << 8 | Byte(at + 2) << 16 | uint32_t{Byte(at + 3)} << 24;
  }
  std::string_view Bytes(size_t at, size_t count) const {
    Need(at, count);
    return FBytes.substr(at, count);
  }
  // A NUL-terminated string of single bytes starting at AT, ending no later than LIMIT.
  std::string Ansi(size_t at, size_t limit) const {
    // Only AT is checked here. The loop itself stops at LIMIT, at the end of the bytes or at a
    // NUL, so an unterminated string ends there without throwing.
    Need(at, 0);
    std::string out;
    for (size_t i = at; i < limit && i < FBytes.size() && FBytes[i] != '\0'; ++i)
      Latin1(out, static_cast<unsigned char>(FBytes[i]));
    return out;
  }
  // A NUL-terminated UTF-16 string starting at AT, ending no later than LIMIT.
  std::string Unicode(size_t at, size_t limit) const {
    Need(at, 0);
    size_t end = at;
    while (end + 1 < limit && end + 1 < FBytes.size() && (FBytes[end] || FBytes[end + 1])) end += 2;
    return Utf16LeBytesToUtf8(FBytes.substr(at, end - at));
  }
  // Each byte maps to the code point of the same value, encoded as UTF-8: 0xE9 becomes the two
  // bytes 0xC3 0xA9.
  static void Latin1(std::string& out, unsigned char c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  size_t Size() const { return FBytes.size(); }

 private:
  unsigned char Byte(size_t at) const { return static_cast<unsigned char>(FBytes[at]); }
  void Need(size_t at, size_t count) const {
    // Written as count > size - at after checking at <= size, so a huge AT or COUNT cannot
    // overflow the sum.
    if (at > FBytes.size() || count > FBytes.size() - at)
      throw EGrendixError("the shortcut ends inside one of its structures");
  }
  std::string_view FBytes;
};

}  // namespace

TShellLink ReadShellLink(std::string_view bytes) {
  if (bytes.size() > MaxShellLinkBytes) throw EGrendixError("the shortcut is too big");
  TReader reader(bytes);
  // The header size field must be 0x4C, and the 16 bytes after it must equal LinkClsid.
  if (bytes.size() < 0x4C || reader.U32(0) != 0x4C ||
      std::memcmp(bytes.data() + 4, LinkClsid, sizeof LinkClsid) != 0)
    throw EGrendixError("not a shortcut (no shell link header)");
  const uint32_t flags = reader.U32(0x14);
  size_t at = 0x4C;
  // The ID list is a two-byte size followed by that many bytes, skipped whole.
  if (flags & HasLinkTargetIdList) at += 2 + reader.U16(at);

  TShellLink link;
  if (flags & HasLinkInfo) {
    const size_t info = at;
    const uint32_t size = reader.U32(info);
    // Checks that the whole LinkInfo lies within the bytes before any offset inside it is used.
    // END then bounds every string read from it.
    reader.Bytes(info, size);
    const size_t end = info + size;
    const uint32_t headerSize = reader.U32(info + 4);
    const uint32_t infoFlags = reader.U32(info + 8);
    if (headerSize < 0x1C || headerSize > size)
      throw EGrendixError("the shortcut's link information is damaged");
    if (infoFlags & VolumeIdAndLocalBasePath) {
      std::string base, suffix;
      // The Unicode offsets exist only when the header is at least 0x24 bytes long, and they are
      // preferred. An offset of 0, or one not below SIZE, is ignored.
      if (headerSize >= 0x24) {
        const uint32_t baseUnicode = reader.U32(info + 0x1C);
        const uint32_t suffixUnicode = reader.U32(info + 0x20);
        if (baseUnicode && baseUnicode < size) base = reader.Unicode(info + baseUnicode, end);
        if (suffixUnicode && suffixUnicode < size)
          suffix = reader.Unicode(info + suffixUnicode, end);
      }
      // Only when the Unicode base comes out empty are the single-byte offsets at 0x10 and 0x18
      // read. A usable single-byte suffix then replaces the Unicode one.
      if (base.empty()) {
        const uint32_t baseOffset = reader.U32(info + 0x10);
        const uint32_t suffixOffset = reader.U32(info + 0x18);
        if (baseOffset && baseOffset < size) base = reader.Ansi(info + baseOffset, end);
        if (suffixOffset && suffixOffset < size) suffix = reader.Ansi(info + suffixOffset, end);
      }
      // Joins the two parts with one backslash: base "C:\x" and suffix "y.exe" give "C:\x\y.exe".
      // A base that already ends in a backslash is used as it is.
      if (!suffix.empty() && !base.empty() && base.back() != '\\') base += '\\';
      link.Target = base + suffix;
    }
    // Resumes after the whole LinkInfo by its size, whatever its inner layout.
    at = end;
  }

  const bool unicode = flags & IsUnicode;
  // Each string starts with a two-byte character count. With IsUnicode set it counts UTF-16 units,
  // so the byte length doubles. The lambda advances AT, so the calls below must keep the format's
  // fixed order.
  auto stringData = [&]() {
    const size_t count = reader.U16(at);
    at += 2;
    const size_t length = unicode ? count * 2 : count;
    std::string_view chars = reader.Bytes(at, length);
    at += length;
    if (unicode) return Utf16LeBytesToUtf8(chars);
    std::string out;
    for (char c : chars) TReader::Latin1(out, static_cast<unsigned char>(c));
    return out;
  };
  // The name is read only to move past it.
  if (flags & HasName) stringData();
  if (flags & HasRelativePath) link.RelativePath = stringData();
  if (flags & HasWorkingDir) link.WorkingDir = stringData();
  if (flags & HasArguments) link.Arguments = stringData();
  if (flags & HasIconLocation) link.IconLocation = stringData();

  // The extra data blocks, up to the terminal one (a size below 4).
  while (at + 8 <= bytes.size()) {
    const uint32_t size = reader.U32(at);
    // A size below 8 ends the scan, as do fewer than 8 bytes left.
    if (size < 8) break;
    // Checks that the whole block fits; a block that runs past the end throws.
    reader.Bytes(at, size);
    // Only an environment block of at least 0x314 bytes is used, and only while Target is still
    // empty, so LinkInfo's path and then the first such block win.
    if (reader.U32(at + 4) == EnvironmentBlockSignature && size >= 0x314 && link.Target.empty()) {
      // The UTF-16 target, in the 520 bytes after the 260-byte single-byte one, is preferred, and
      // the single-byte target is the fallback.
      link.Target = reader.Unicode(at + 8 + 260, at + 8 + 260 + 520);
      if (link.Target.empty()) link.Target = reader.Ansi(at + 8, at + 8 + 260);
    }
    at += size;
  }
  return link;
}

}  // namespace grendix
