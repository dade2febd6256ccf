#include "core/AnsiText.h"

namespace grendix {

std::string AnsiLowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AnsiLowerChar(c);
  return result;
}

}  // namespace grendix
