#pragma once
// The browsers' own JSON files, read with a bound: someone else wrote them, so a file that is
// missing, too big or damaged gives no value, the last two with one warning line.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grendix {

// Far above any real Preferences or extensions.json (a few hundred kilobytes).
inline constexpr size_t MaxBrowserFileBytes = size_t{16} << 20;

// The JSON value in PATH; nullopt when PATH does not exist, and with one line added to WARNINGS
// when it cannot be read, holds more than MAXBYTES or is no JSON.
std::optional<nlohmann::json> ReadJsonFile(const std::string& path,
                                           std::vector<std::string>& warnings,
                                           size_t maxBytes = MaxBrowserFileBytes);

// The same, keeping of the top-level object only the member KEEP names, of that only the member
// the next name names, and so on: a Preferences file is mostly settings of no interest here, so
// the other members are only stepped over, though still to the file's end, so that damage
// anywhere is noticed. ENTRY, when set, says which members of the last named object are wanted;
// of those only objects are kept. A file that is no JSON gives a warning as ReadJsonFile's does.
std::optional<nlohmann::json> ReadJsonMember(
    const std::string& path, const std::vector<std::string>& keep,
    std::vector<std::string>& warnings, const std::function<bool(const std::string&)>& entry = {});

// ReadJsonMember on TEXT in place of a file's bytes; nullopt when TEXT is no JSON.
std::optional<nlohmann::json> JsonMember(std::string_view text,
                                         const std::vector<std::string>& keep,
                                         const std::function<bool(const std::string&)>& entry = {});

}  // namespace grendix
