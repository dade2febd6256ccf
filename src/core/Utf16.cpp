/*
 * Converts between UTF-16 code units, little-endian byte pairs and UTF-8. Nothing is rejected:
 * each unpaired surrogate, malformed or overlong UTF-8 sequence and out-of-range value becomes
 * U+FFFD. Utf16LeBytesToUtf8 packs bytes into units and hands them to Utf16ToUtf8, which encodes
 * each code point with AppendUtf8; Utf8ToUtf16 decodes the other way and splits code points above
 * U+FFFF into surrogate pairs.
 */
#include "core/Utf16.h"

namespace grendix {
namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsHigh(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  // Surrogate code points and values beyond U+10FFFF have no UTF-8 form and become U+FFFD.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = Replacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf16ToUtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char16_t u = units[i];
    if (IsHigh(u) && i + 1 < units.size() && IsLow(units[i + 1])) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (IsHigh(u) || IsLow(u)) {
      AppendUtf8(out, Replacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::string Utf16LeBytesToUtf8(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // An odd final byte is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                   (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return Utf16ToUtf8(units);
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 110xxxxx 2, 1110xxxx 3, 11110xxx 4; a continuation byte or
    // F8 to FF gives 0.
    size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t c = Replacement;
    if (length == 1) {
      c = b;
    } else if (length > 1 && i + length <= text.size()) {
      // The mask keeps the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
      c = b & (0x7F >> length);
      for (size_t k = 1; k < length; ++k) {
        unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
          // The bad byte is not consumed, so it starts the next decoding instead of being
          // swallowed.
          length = k;
          c = Replacement;
          break;
        }
        c = (c << 6) | (next & 0x3F);
      }
      // Overlong forms, surrogates and values beyond Unicode are not characters.
      static constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
      // C0 80 decodes to 0, below the least value 0x80 for two bytes, so it is overlong and
      // becomes U+FFFD.
      if (c != Replacement && (c < Least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
        c = Replacement;
    } else {
      // An invalid lead byte, or a sequence cut off by the end, yields U+FFFD for that one byte.
      length = 1;
    }
    if (c >= 0x10000) {
      // The reverse of the pairing in Utf16ToUtf8: 0x1F600 gives D83D DE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += length;
  }
  return out;
}

}  // namespace grendix
