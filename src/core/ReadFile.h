#pragma once

#include <string>

namespace grendix {

// The whole content of PATH. Throws EFOpenError or EInOutError.
std::string ReadFileBytes(const std::string& path);

}  // namespace grendix
