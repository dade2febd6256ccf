/*
 * Escapes "%", control bytes and DEL as "%" plus two upper-case hex digits, and decodes such
 * escapes back, accepting digits of either case.
 */
#include "core/PercentEscape.h"

namespace grendix {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string PercentEscape(std::string_view value) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    // A tab (0x09) becomes "%09" and "%" becomes "%25"; bytes 0x80 and above pass unchanged.
    if (c == '%' || byte < 0x20 || byte == 0x7F) {
      out += '%';
      out += Hex[byte >> 4];
      out += Hex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> PercentUnescape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out += value[i];
      continue;
    }
    // Both digits must exist, so a trailing "%" or "%4" makes the whole text invalid.
    int high = i + 2 < value.size() ? HexDigit(value[i + 1]) : -1;
    int low = i + 2 < value.size() ? HexDigit(value[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    // Any escape decodes, even one PercentEscape would not write: "%41" gives "A".
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace grendix
