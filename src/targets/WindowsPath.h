#pragma once
// Small helpers for Windows paths and for finding names on disk without regard to case.

#include "platform/FolderTest.h"  // RealPath

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grendix {

// Environment variables by their lower-case names.
using TVariables = std::map<std::string, std::string>;

// TEXT with every %NAME% that VARIABLES knows replaced (names without regard to case); an
// unknown %NAME% stays as it is, as Windows leaves it.
std::string ExpandVariables(const std::string& text, const TVariables& variables);
void SetVariable(TVariables& variables, const std::string& name, const std::string& value);

// The upper-case drive letter of "X:..." paths, else nullopt.
std::optional<char> DriveLetter(const std::string& path);
// The components of a backslash-separated path ("Software\\Foo\\" gives Software, Foo).
std::vector<std::string> SplitKeyPath(std::string_view path);
// DIR and NAME joined with one backslash.
std::string JoinWindowsPath(const std::string& dir, const std::string& name);
// The last component of a Windows path ("C:\Users\bob\" gives "bob").
std::string LastWindowsComponent(const std::string& path);

// The entry of the Linux folder DIR named NAME without regard to ASCII case (an exact match
// first), as its full path; nullopt when there is none.
std::optional<std::string> FindEntry(const std::string& dir, const std::string& name);
bool IsLinuxFolder(const std::string& path);
bool IsLinuxFile(const std::string& path);
// The names of the folders in the Linux folder DIR (links to folders too), sorted.
std::vector<std::string> FolderNames(const std::string& dir);

}  // namespace grendix
