#pragma once

#include "platform/ShellOpen.h"

#include <string>
#include <vector>

namespace grendix {

// Opens a file with the desktop's opener (xdg-open). The opener runs detached: in a session of
// its own, not a child of this process, with stdin, stdout and stderr on /dev/null and none of
// this process's other descriptors. It is never waited for, and its failure is not reported.
class TXdgShellOpen : public TShellOpen {
 public:
  // OPENER is the program and its leading arguments; the path to open follows them. A program
  // name without "/" is looked up in $PATH.
  explicit TXdgShellOpen(std::vector<std::string> opener = {"xdg-open"});

  void Open(const std::string& path) override;

 private:
  std::vector<std::string> FOpener;
};

}  // namespace grendix
