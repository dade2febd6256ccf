#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace grendix {

// grendix-controls progress|button OUT.png [options]: draws one control as its window would and
// writes the picture as PNG. Needs a QApplication. Returns 0 on success, 1 when the file cannot
// be written, 2 for bad arguments (nothing is written then). "--help" prints the usage.
int RunControlsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace grendix
