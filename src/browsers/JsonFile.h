#pragma once
// The browsers' own JSON files, read with a bound: someone else wrote them, so a file that is
// missing, too big or damaged gives no value, the last two with one warning line.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
// the next name names, and so on: a Preferences file is mostly settings of no interest here, and
// parsing them is most of its reading time, so the other top-level members are only stepped
// over. A file that is no JSON gives a warning as ReadJsonFile's does.
// ENTRY, when set, says which members of the last named object are wanted at all; the others
// are not parsed.
std::optional<nlohmann::json> ReadJsonMember(
    const std::string& path, const std::vector<std::string>& keep,
    std::vector<std::string>& warnings, const std::function<bool(const std::string&)>& entry = {});

// The members of the JSON object TEXT in their order, names as written (escapes not undone) and
// values as text; nullopt when TEXT is no object or ends early. Values are stepped over by their
// brackets and strings, not parsed.
std::optional<std::vector<std::pair<std::string_view, std::string_view>>> ObjectMembers(
    std::string_view text);

// The text of the value of the top-level member KEY of the JSON object TEXT (a key written with
// escapes does not match); nullopt when TEXT is no object, has no such member or ends early.
// Other members are stepped over by their brackets and strings, not parsed.
std::optional<std::string_view> TopLevelMemberText(std::string_view text, std::string_view key);

}  // namespace grendix
