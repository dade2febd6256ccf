#pragma once

#include <string>

namespace grendix {

// The text the general error report shows for an error MESSAGE: a full stop is added when the
// last byte sorts after "." as an unsigned byte (so after any letter, digit or non-ASCII
// character, but not after "!", ")" or "."). Empty text stays empty.
std::string ErrorReportText(const std::string& message);

// The text of an input/output error with the system's error CODE: the platform's wording, or
// "I/O error <code>" when the platform has none for it.
std::string InOutErrorText(int code);

}  // namespace grendix
