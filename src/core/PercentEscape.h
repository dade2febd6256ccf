#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace grendix {

// VALUE with "%", control bytes and DEL written as "%" and two upper-case hex digits, so that it
// fits on one line of a text file and keeps every byte.
std::string PercentEscape(std::string_view value);

// The bytes PercentEscape wrote; nullopt when a "%" is not followed by two hex digits.
std::optional<std::string> PercentUnescape(std::string_view value);

}  // namespace grendix
