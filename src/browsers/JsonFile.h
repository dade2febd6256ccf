#pragma once
// The browsers' own JSON files, read with a bound: someone else wrote them, so a file that is
// missing, too big or damaged gives no value, the last two with one warning line.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace grendix {

// Far above any real Preferences or extensions.json (a few hundred kilobytes).
inline constexpr size_t MaxBrowserFileBytes = size_t{16} << 20;

// The JSON value in PATH; nullopt when PATH does not exist, and with one line added to WARNINGS
// when it cannot be read, holds more than MAXBYTES or is no JSON.
std::optional<nlohmann::json> ReadJsonFile(const std::string& path,
                                           std::vector<std::string>& warnings,
                                           size_t maxBytes = MaxBrowserFileBytes);

}  // namespace grendix
