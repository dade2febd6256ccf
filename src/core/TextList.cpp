#include "core/TextList.h"

#include "core/AtomicFile.h"

#include <cstring>

namespace grendix {

void TTextList::Delete(int index) {
  FLines.erase(FLines.begin() +
               static_cast<std::ptrdiff_t>(&FLines.at(static_cast<size_t>(index)) - FLines.data()));
}

std::string TTextList::Name(int index) const {
  const std::string& line = (*this)[index];
  size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

void TTextList::SetText(std::string_view text) {
  FLines.clear();
  if (const void* nul = std::memchr(text.data(), '\0', text.size()))
    text = text.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - text.data()));
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      FLines.emplace_back(text.substr(pos));
      break;
    }
    FLines.emplace_back(text.substr(pos, end - pos));
    pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
}

std::string TTextList::Text() const {
  size_t size = 0;
  for (const std::string& line : FLines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : FLines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TTextList::SaveToFile(const std::string& path) const {
  WriteFileAtomically(path, Text());
}

}  // namespace grendix
