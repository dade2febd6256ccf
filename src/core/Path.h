#pragma once

#include <string>
#include <utility>

namespace grendix {

// WHAT + ": " + the system's text for CODE.
std::string SystemErrorText(const std::string& what, int code);

// PATH without trailing slashes; "/" stays "/".
std::string WithoutTrailingSlashes(std::string path);

// The folder part and the last name of PATH ("/a/b" gives "/a" and "b"; "/a" gives "/" and "a";
// a bare name gives "." and the name). PATH must not end in a slash.
std::pair<std::string, std::string> SplitPath(const std::string& path);

}  // namespace grendix
