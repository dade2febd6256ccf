#pragma once
// UTF-16 code units to UTF-8 and back, as registries store text in UTF-16. Unpaired
// surrogates and malformed bytes become U+FFFD, so no input is refused.

#include <string>
#include <string_view>

namespace grendix {

std::string Utf16ToUtf8(std::u16string_view units);
// Little-endian UTF-16 bytes; an odd last byte is dropped.
std::string Utf16LeBytesToUtf8(std::string_view bytes);
std::u16string Utf8ToUtf16(std::string_view text);
// The code point C in UTF-8; a surrogate or one beyond U+10FFFF becomes U+FFFD.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace grendix
