#pragma once

#include <string>
#include <string_view>

namespace grendix {

// The program's lower-casing: A to Z become a to z; every other byte stays as it is.
inline char AnsiLowerChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

std::string AnsiLowerCase(std::string_view text);

// A and B alike but for the case of A to Z.
bool SameText(std::string_view a, std::string_view b);

}  // namespace grendix
