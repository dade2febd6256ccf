#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace grendix {

// Exit codes of grendix-db.
enum TDbExit : int { deOk = 0, deFindings = 1, deFailure = 2 };

// Runs grendix-db with ARGS (without the program name); normal output to OUT, messages to ERR.
int RunDbTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace grendix
