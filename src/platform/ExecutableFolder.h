#pragma once

#include <string>

namespace grendix {

// The folder of the running program file, with a trailing "/"; empty text when it cannot be
// found out.
std::string ExecutableFolder();

}  // namespace grendix
