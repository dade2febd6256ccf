#pragma once
// What a terminal shows after a stream of bytes, for tests of output drawn in place.

#include <string>
#include <string_view>
#include <vector>

namespace grendix::test {

// A terminal without wrapping: a carriage return goes back to the left edge of the line, a line
// feed starts the next line, every other byte overwrites the cell under the cursor.
class TTerminalScreen {
 public:
  void Write(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\r') {
        FColumn = 0;
      } else if (c == '\n') {
        FLines.emplace_back();
        FColumn = 0;
      } else {
        std::string& line = FLines.back();
        if (line.size() <= FColumn) line.resize(FColumn + 1, ' ');
        line[FColumn++] = c;
      }
    }
  }

  // The lines as they read, without trailing blanks; the last is the one the cursor is on.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const std::string& line : FLines)
      lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    return lines;
  }
  std::string Current() const { return Lines().back(); }
  // The widest the cursor's line has been, blanks included.
  size_t CurrentWidth() const { return FLines.back().size(); }

 private:
  std::vector<std::string> FLines{1};
  size_t FColumn = 0;
};

}  // namespace grendix::test
