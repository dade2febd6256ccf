#pragma once
// The scan targets found on this machine, as --list-targets prints them.

#include "targets/TargetDiscovery.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace grendix {

// FIELD with "\" written "\\", a tab "\t", a line feed "\n" and a carriage return "\r", so
// that it holds no separator of a tab-separated record.
std::string EscapeField(const std::string& field);

// One line: the kind ("windows" or "wine"), the path, then each user, separated by tabs, each
// field escaped; with its line end.
std::string TargetRecord(const TFoundTarget& target);

// [{"kind": ..., "path": ..., "users": [...]}, ...]
nlohmann::ordered_json TargetsJson(const std::vector<TFoundTarget>& targets);

}  // namespace grendix
