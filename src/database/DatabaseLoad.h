#pragma once
// Loading the signature database and what came of it. Start-up loads without a word; whoever
// scans asks the result, so that a scan without signatures never passes for a clean system.

#include "core/TextList.h"

#include <string>

namespace grendix {

struct TDatabaseLoad {
  std::string File;     // the database file read, or looked for; empty: none was looked for
  std::string Problem;  // why its lines cannot be trusted ("it is missing"); empty: all read
  int Lines = 0;        // the lines loaded

  bool Loaded() const { return !File.empty() && Problem.empty(); }
};

// Loads the database file PATH into LINES as LoadDatabase does, and instead of throwing or
// swallowing a failure says what is wrong: missing, no regular file, unreadable, empty, cut
// before its end marker, damaged, or holding no lines. LINES are left empty when the file could
// not be opened, and otherwise hold what LoadDatabase would load.
TDatabaseLoad LoadDatabaseFile(const std::string& path, TTextList& lines);

// What the scan says instead of a clean system when LOAD did not give it signatures:
// "The signature database FILE could not be read: PROBLEM. Reinstall the program."; empty
// when LOAD has no problem and at least one line.
std::string DatabaseLoadError(const TDatabaseLoad& load);

}  // namespace grendix
