#pragma once

#include <string>

namespace grendix {

// The shell's "open" verb: hands PATH to the desktop's opener and returns at once. The result is
// not examined, so nothing is reported when no program opens it.
class TShellOpen {
 public:
  virtual ~TShellOpen() = default;
  virtual void Open(const std::string& path) = 0;
};

}  // namespace grendix
