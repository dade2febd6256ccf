#pragma once

#include <optional>
#include <string>

namespace grendix {

// The value of XDG_<NAME>_DIR in the text of a user-dirs.dirs file, quotes and backslash escapes
// removed and a leading "$HOME" replaced by HOME; nullopt when the file does not set it or sets
// it to a path that is neither absolute nor below $HOME.
std::optional<std::string> XdgUserDir(const std::string& fileText, const std::string& name,
                                      const std::string& home);

}  // namespace grendix
