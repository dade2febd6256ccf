#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace grendix {

// grendix-release ARGS (without the program name): writes results to OUT and problems to ERR.
// Returns the exit code: 0 done, 1 failed (nothing half-written), 2 wrong use.
int RunReleaseTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace grendix
