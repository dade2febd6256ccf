#pragma once
// Runs a shell command with HOME (and the settings under it) set to a scratch folder, in it.

#include "support/TempFolder.h"

#include <sys/wait.h>
#include <cstdlib>
#include <string>

namespace grendix::test {

// The exit code of COMMAND run by the shell in HOME, as HOME, in the C locale; -1 when it did
// not exit.
inline int ShellInHome(const TTempFolder& home, const std::string& command) {
  const std::string full = "cd '" + home.Path() + "' && HOME='" + home.Path() +
                           "' XDG_CONFIG_HOME='" + (home / "config") + "' LC_ALL=C " + command;
  const int status = std::system(full.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace grendix::test
