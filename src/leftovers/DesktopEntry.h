#pragma once
// An XDG autostart file (~/.config/autostart, /etc/xdg/autostart): the command line of its
// Exec key, split into words as the desktop entry format quotes them.

#include <string>
#include <string_view>
#include <vector>

namespace grendix {

// An autostart file may hold at most this many bytes.
constexpr size_t MaxDesktopEntryBytes = size_t{64} << 10;

// The words of the Exec key of the [Desktop Entry] group of TEXT, field codes (%f, %U, ...)
// left out; empty when there is no such key. Throws EGrendixError when TEXT has no
// [Desktop Entry] group or its Exec value has an unclosed quote.
std::vector<std::string> ReadDesktopExec(std::string_view text);

}  // namespace grendix
