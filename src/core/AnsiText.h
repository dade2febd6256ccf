#pragma once

#include <string>
#include <string_view>

namespace grendix {

// The program's lower-casing: A to Z become a to z; every other byte stays as it is.
inline char AnsiLowerChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

std::string AnsiLowerCase(std::string_view text);

}  // namespace grendix
