#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace grendix {

// WHAT + ": " + the system's text for CODE.
std::string SystemErrorText(const std::string& what, int code);

// PATH without trailing slashes; "/" stays "/".
std::string WithoutTrailingSlashes(std::string path);

// The folder part and the last name of PATH ("/a/b" gives "/a" and "b"; "/a" gives "/" and "a";
// a bare name gives "." and the name). PATH must not end in a slash.
std::pair<std::string, std::string> SplitPath(const std::string& path);

// True when PATH lies below FOLDER and is not FOLDER itself; both absolute, canonical and
// without trailing slashes ("/a/b" is strictly inside "/a" and "/", "/ab" is not inside "/a").
// The one such test of the program: every containment rule is written with it.
bool StrictlyInside(std::string_view path, std::string_view folder);
// PATH is FOLDER or lies strictly inside it.
bool IsOrInside(std::string_view path, std::string_view folder);

// Whether PATH is a folder, or a link that leads to one.
bool IsFolder(const std::string& path);

// PATH with every link resolved (realpath); nothing when it does not resolve (errno says why).
std::optional<std::string> ResolvedPath(const std::string& path);

// PATH with every link resolved; a path that does not resolve is made absolute and cleaned of
// ".", ".." and repeated or trailing slashes instead, its nearest existing folder resolved.
std::string CanonicalFolder(const std::string& path);

// Where the object PATH itself stands: the canonical form of its parent folder plus its own
// name, so a link is judged as the link, not as its target. PATH must be absolute and must not
// end in "/", "." or "..". Throws EInOutError when the parent cannot be resolved.
std::string CanonicalObjectPath(const std::string& path);

}  // namespace grendix
