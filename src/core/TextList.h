#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace grendix {

class TLineSplitter;

// An ordered list of text lines: the program's database lines, found-object records and scan log.
class TTextList {
 public:
  void Add(std::string line) { FLines.push_back(std::move(line)); }
  void Clear() { FLines.clear(); }
  int Count() const { return static_cast<int>(FLines.size()); }
  const std::string& operator[](int index) const { return FLines.at(static_cast<size_t>(index)); }
  void Delete(int index);
  // LINE put in before line INDEX (Count(): at the end).
  void Insert(int index, std::string line);
  const std::vector<std::string>& Lines() const { return FLines; }

  // The text before the first "=" of line INDEX; empty when the line has none.
  std::string Name(int index) const;

  // Replaces the whole list with the lines of TEXT: a NUL ends the text; a line ends at CR, LF
  // or CR LF; a final line end adds no empty line; lines are not trimmed.
  void SetText(std::string_view text);

  // Every line followed by CR LF, the last one included.
  std::string Text() const;

  // Writes Text() to PATH atomically; throws EFCreateError(PATH) and keeps the old file.
  void SaveToFile(const std::string& path) const;

 private:
  friend class TLineSplitter;
  std::vector<std::string> FLines;
};

// Splits a text handed over in pieces by TTextList::SetText's rules, so that a large text need
// never be held whole; a CR LF split between two pieces is still one line end.
class TLineSplitter {
 public:
  void Feed(std::string_view piece);
  // The lines Finish would give now.
  size_t Count() const { return FLines.size() + (FPartial.empty() ? 0 : 1); }
  // Ends the text, replaces LIST's lines by the lines found and starts afresh.
  void Finish(TTextList& list);

 private:
  std::vector<std::string> FLines;
  std::string FPartial;  // the current line's bytes from earlier pieces
  bool FAfterCr = false;
  bool FEnded = false;  // a NUL was seen
};

}  // namespace grendix
