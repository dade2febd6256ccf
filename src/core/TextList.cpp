#include "core/TextList.h"

#include "core/AtomicFile.h"

#include <utility>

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
  TLineSplitter splitter;
  splitter.Feed(text);
  splitter.Finish(*this);
}

void TLineSplitter::Feed(std::string_view piece) {
  if (FEnded) return;
  const char* p = piece.data();
  const char* const end = p + piece.size();
  if (FAfterCr && p < end) {
    if (*p == '\n') ++p;
    FAfterCr = false;
  }
  const char* start = p;
  while (p < end) {
    const char c = *p;
    // One comparison for nearly every byte: the three that matter are all at or below CR.
    if (static_cast<unsigned char>(c) > '\r' || (c != '\r' && c != '\n' && c != '\0')) {
      ++p;
      continue;
    }
    if (c == '\0') {
      FPartial.append(start, static_cast<size_t>(p - start));
      FEnded = true;
      return;
    }
    if (FPartial.empty()) {
      FLines.emplace_back(start, static_cast<size_t>(p - start));
    } else {
      FPartial.append(start, static_cast<size_t>(p - start));
      FLines.push_back(std::move(FPartial));
      FPartial.clear();
    }
    ++p;
    if (c == '\r') {
      if (p == end)
        FAfterCr = true;
      else if (*p == '\n')
        ++p;
    }
    start = p;
  }
  FPartial.append(start, static_cast<size_t>(end - start));
}

void TLineSplitter::Finish(TTextList& list) {
  if (!FPartial.empty()) FLines.push_back(std::move(FPartial));
  list.FLines = std::move(FLines);
  FLines = {};
  FPartial = {};
  FAfterCr = false;
  FEnded = false;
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
