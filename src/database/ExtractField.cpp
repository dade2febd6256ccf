#include "database/ExtractField.h"

#include "core/AnsiText.h"

namespace grendix {

std::string ExtractField(const std::string& text, int32_t index, const std::string& separator) {
  // A separator of any other length never equals a single character's lower-case form.
  if (text.empty() || separator.size() != 1 || index < 0) return std::string();
  const char wanted = AnsiLowerChar(separator[0]);
  int32_t field = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (AnsiLowerChar(text[i]) != wanted) continue;
    if (field == index) return text.substr(start, i - start);
    ++field;
    start = i + 1;
  }
  return std::string();
}

}  // namespace grendix
