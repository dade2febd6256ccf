/*
 * Reads the Exec key of a desktop entry and splits it into words. The text is scanned line by line
 * for the [Desktop Entry] group and its first Exec key. ValueUnescaped then undoes the value's own
 * escapes, and the split that follows handles double quotes, backslashes inside them and field
 * codes.
 */
#include "leftovers/DesktopEntry.h"

#include "core/Errors.h"

namespace grendix {
namespace {

// The value's own escapes (\s, \n, \t, \r, \\), which come before the Exec quoting.
std::string ValueUnescaped(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A lone backslash at the very end is kept as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (char c = value[++i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      // An unknown escape keeps both characters, so a doubled backslash stays doubled for the Exec
      // quoting below to read.
      default:
        out += '\\';
        out += c;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> ReadDesktopExec(std::string_view text) {
  if (text.size() > MaxDesktopEntryBytes) throw EGrendixError("the file is too big");
  bool inEntry = false, sawEntry = false;
  std::string exec;
  bool haveExec = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Any other group header ends the entry group, so an Exec key of a [Desktop Action] group is
      // not read; a later [Desktop Entry] header resumes it.
      inEntry = line == "[Desktop Entry]";
      sawEntry = sawEntry || inEntry;
      continue;
    }
    // Only the first Exec key of the group counts; later ones are skipped.
    if (!inEntry || haveExec) continue;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = line.substr(0, equals);
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    if (key != "Exec") continue;
    std::string_view value = line.substr(equals + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    exec = ValueUnescaped(value);
    haveExec = true;
  }
  // The group is checked after the scan, so a file that has the group but no Exec returns no words
  // rather than throwing.
  if (!sawEntry) throw EGrendixError("no [Desktop Entry] group");

  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  // Quotes may start in the middle of a word and join onto it: a"b c"d gives the single word "ab
  // cd".
  for (size_t i = 0; i < exec.size(); ++i) {
    char c = exec[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size()) {
        word += exec[++i];
      } else {
        word += c;
      }
      continue;
    }
    if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '"') {
      quoted = true;
    } else if (c == '%' && i + 1 < exec.size()) {
      if (exec[++i] == '%') word += '%';  // a field code stands for nothing here
    } else {
      word += c;
    }
  }
  if (quoted) throw EGrendixError("the Exec value has an unclosed quote");
  if (inWord) words.push_back(word);
  // A field code alone was a word of nothing.
  std::erase_if(words, [](const std::string& w) { return w.empty(); });
  return words;
}

}  // namespace grendix
