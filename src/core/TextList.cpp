#include "core/TextList.h"

#include "core/AtomicFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace grendix {

namespace {

// The bytes that end a line or the text, CR, LF and NUL, are all at or below CR.
inline bool AtOrBelowCr(char c) {
  return static_cast<unsigned char>(c) <= '\r';
}
inline bool EndsSomething(char c) {
  return c == '\r' || c == '\n' || c == '\0';
}

// Whether any of the eight bytes of WORD is at or below CR, without looking at them one by one:
// only a byte below 14 can borrow its way to a set high bit that was clear before.
inline bool AnyAtOrBelowCr(uint64_t word) {
  constexpr uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;
  return ((word - Ones * 14) & ~word & Highs) != 0;
}

// The first byte from P that ends a line or the text, or END.
const char* NextEnd(const char* p, const char* end) {
  for (;;) {
    while (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if (AnyAtOrBelowCr(word)) break;
      p += 8;
    }
    const char* stop = end - p >= 8 ? p + 8 : end;
    for (; p < stop; ++p)
      if (AtOrBelowCr(*p) && EndsSomething(*p)) return p;
    if (p == end) return end;
  }
}

}  // namespace

void TTextList::Delete(int index) {
  FLines.erase(FLines.begin() +
               static_cast<std::ptrdiff_t>(&FLines.at(static_cast<size_t>(index)) - FLines.data()));
}

void TTextList::Insert(int index, std::string line) {
  FLines.insert(FLines.begin() + std::clamp<std::ptrdiff_t>(index, 0, Count()), std::move(line));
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
  while ((p = NextEnd(p, end)) < end) {
    const char c = *p;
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
