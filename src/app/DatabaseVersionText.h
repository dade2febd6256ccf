#pragma once

#include "database/DatabaseLoad.h"

#include <string>

namespace grendix {

// The database version the Welcome page shows for LOAD: the build's database version when its
// signatures were loaded, "not loaded" when they were not.
std::string DatabaseVersionText(const TDatabaseLoad& load);

// The line --version prints about LOAD: "database version V: N lines in FILE", or
// "database FILE not loaded: PROBLEM".
std::string DatabaseVersionLine(const TDatabaseLoad& load);

}  // namespace grendix
