#pragma once
// The paths a Windows command line names, and where a Windows path lies on a machine.

#include "targets/Machine.h"
#include "targets/WindowsPath.h"

#include <optional>
#include <string>
#include <vector>

namespace grendix {

// The paths COMMAND (variables expanded already) may start or name: a quoted program; an
// unquoted one as each run of words up to a blank, since Windows tries "C:\Program" before
// "C:\Program Files\x.exe"; and every argument that is a full path ("X:\..."), quotes and a
// DLL's ",Entry" taken off. Each once, in that order.
std::vector<std::string> CommandPaths(const std::string& command);

// A value that names a file with an icon index ("C:\x\app.exe,0"): the path alone.
std::string WithoutIconIndex(const std::string& value);

// The environment of PROFILE (the machine's own when it has none) as a program of VIEW sees it:
// SystemRoot, ProgramFiles, APPDATA, USERPROFILE and the like.
TVariables ProfileVariables(const TMachine& machine, size_t profile, TRegistryBits view);

// Where the Windows path PATH lies on MACHINE: the deepest part of it that exists there (itself,
// or the folder holding what it names), in the case it has on disk and with links resolved;
// nullopt when not even its drive root does, or it leads out of the machine.
std::optional<std::string> ExistingPart(const TMachine& machine, const std::string& path);
// The same for a path of this machine's own.
std::optional<std::string> ExistingLinuxPart(const std::string& path);

}  // namespace grendix
