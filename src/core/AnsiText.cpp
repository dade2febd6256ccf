/*
 * Lower-cases and compares text byte by byte with AnsiLowerChar, so only A to Z change and lengths
 * stay equal.
 */
#include "core/AnsiText.h"

#include <algorithm>

namespace grendix {

std::string AnsiLowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AnsiLowerChar(c);
  return result;
}

bool SameText(std::string_view a, std::string_view b) {
  // Unequal sizes fail at once, which also lets std::equal read B without a bound of its own.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AnsiLowerChar(x) == AnsiLowerChar(y);
         });
}

}  // namespace grendix
