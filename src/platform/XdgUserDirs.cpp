/*
 * Reads one XDG_<NAME>_DIR assignment from user-dirs.dirs text, line by line. Each value is
 * unquoted as a shell would do it, and only the last assignment counts; it must be
 * "$HOME"-relative or absolute.
 */
#include "platform/XdgUserDirs.h"

#include <string_view>

namespace grendix {
namespace {

// The value after "=" as the shell would read it: quotes removed, "\x" giving x.
std::string UnquoteValue(const std::string& raw) {
  std::string value;
  bool quoted = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '"') {
      // A quote only toggles quoting and is dropped, and spaces, tabs and "#" end the value only
      // outside quotes; "\"$HOME/My Docs\" # x" gives "$HOME/My Docs".
      quoted = !quoted;
    } else if (c == '\\' && i + 1 < raw.size()) {
      // A lone backslash at the very end does not match this branch and is kept as an ordinary
      // character.
      value += raw[++i];
    } else if (!quoted && (c == ' ' || c == '\t' || c == '#')) {
      break;
    } else {
      value += c;
    }
  }
  return value;
}

}  // namespace

std::optional<std::string> XdgUserDir(const std::string& fileText, const std::string& name,
                                      const std::string& home) {
  const std::string key = "XDG_" + name + "_DIR=";
  std::optional<std::string> result;
  std::string_view rest(fileText);
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string line(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    // Leading blanks are skipped; empty lines, comments and assignments of other names are passed
    // over.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    // Only "$HOME" alone or followed by "/" is replaced, substr(5) dropping those five characters.
    // "$HOMEX" is neither and does not start with "/", so it clears any earlier result.
    std::string value = UnquoteValue(line.substr(start + key.size()));
    // Later assignments win, as when the shell sources the file.
    if (value == "$HOME" || value.rfind("$HOME/", 0) == 0)
      result = home + value.substr(5);
    else if (!value.empty() && value[0] == '/')
      result = value;
    else
      result.reset();
  }
  return result;
}

}  // namespace grendix
