#pragma once
// The quarantine as grendix-scan --quarantine prints it, for scripts to read.

#include "quarantine/QuarantineRecord.h"

#include <string>
#include <string_view>
#include <vector>

namespace grendix {

// One line per record: ID, state, where the object lies, where it came from, name and size,
// separated by tabs, every field escaped.
std::string QuarantineTable(const std::vector<TQuarantineRecord>& records);

// A JSON array with one object per record: "id", "state", "place", "path", "name", "time"
// (UTC, as the record keeps it) and "size". Text that is not UTF-8 is shown with U+FFFD in
// place of its bad bytes, and its exact bytes follow in hexadecimal in "<key>_hex", since JSON
// cannot carry them and a path must not change unseen. Ends with a line feed.
std::string QuarantineJson(const std::vector<TQuarantineRecord>& records);

}  // namespace grendix
