#pragma once
// A shortcut (.lnk) in the published Shell Link binary format: where it points and what it
// passes. Our own small reader rather than a library: it needs a handful of fields, reads only
// within the bytes it is given (every offset and count checked) and is fuzzed with the rest.

#include <string>
#include <string_view>

namespace grendix {

struct TShellLink {
  std::string Target;        // the local path of LinkInfo, else the environment-variable target
  std::string Arguments;     // COMMAND_LINE_ARGUMENTS
  std::string WorkingDir;    // WORKING_DIR
  std::string RelativePath;  // RELATIVE_PATH
  std::string IconLocation;  // ICON_LOCATION
};

// A shortcut may hold at most this many bytes; a real one holds a few kilobytes.
constexpr size_t MaxShellLinkBytes = size_t{1} << 20;

// Throws EGrendixError when BYTES are no shell link or a structure runs past their end.
TShellLink ReadShellLink(std::string_view bytes);

}  // namespace grendix
