#pragma once

#include <cstdint>
#include <string>

namespace grendix {

// Field INDEX (from 0) of TEXT split at SEPARATOR, matched without regard to ANSI case. Only a
// one-character separator ever matches, and the last field, which no separator closes, is never
// returned: both give empty text.
std::string ExtractField(const std::string& text, int32_t index, const std::string& separator);

}  // namespace grendix
