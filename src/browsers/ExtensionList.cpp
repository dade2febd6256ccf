/*
 * Holds the list of unwanted extensions as one text plus an index of line offsets sorted by ID. A
 * lookup is therefore a binary search, and an entry's fields are split only when Find asks for
 * them. The constructor indexes the lines once; Id and Line cut views out of FText through each
 * TEntry, so FText must not change after indexing. PackExtensionList and ReadExtensionListFile
 * write and check the marked, sorted file form. CheckExtensionLines reports each problem of the
 * readable source with its 1-based line number.
 */
#include "browsers/ExtensionList.h"

#include "core/Errors.h"
#include "core/ReadFile.h"
#include "database/Database.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace grendix {
namespace {

// The parts of TEXT between SEPARATORs; none for empty text.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    // At the last part, end is npos, and npos as a length takes the rest: "a;;b" gives "a", "",
    // "b", and "a;" gives "a", "".
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool IsRemark(const std::string& line) {
  return line.empty() || line.front() == '#';
}

bool Names(const std::string& browsers, std::string_view browser) {
  // Matches whole parts only: "chrome,edge" names "edge", but "chromeos" does not name "chrome".
  for (const std::string& part : Split(browsers, ','))
    if (part == browser) return true;
  return false;
}

}  // namespace

bool IsChromiumExtensionId(std::string_view id) {
  // Exactly 32 characters, each from 'a' to 'p'; upper case letters or digits fail.
  if (id.size() != 32) return false;
  for (char c : id)
    if (c < 'a' || c > 'p') return false;
  return true;
}

TExtensionList::TExtensionList(std::string text) : FText(std::move(text)) {
  // A NUL ends the text, as it ends a signature database's.
  FText.resize(std::min(FText.find('\0'), FText.size()));
  const std::string_view all = FText;
  for (size_t start = 0; start < all.size();) {
    const size_t end = std::min(all.find('\n', start), all.size());
    size_t length = end - start;
    // A CR before the newline is left out of the entry's length, so CRLF text gives the same IDs.
    if (length > 0 && all[start + length - 1] == '\r') --length;
    const std::string_view line = all.substr(start, length);
    const size_t equals = line.find('=');
    // A line is kept only if it is not a remark and has "=" after at least one character. Blank
    // lines and the packed file's mark line, which starts with "#", give no entry.
    if (!line.starts_with('#') && equals != 0 && equals != std::string_view::npos)
      FEntries.push_back({start, equals, length});
    start = end + 1;
  }
  // The sort is stable, so lines with the same ID keep file order and unique below keeps the first
  // one.
  std::stable_sort(FEntries.begin(), FEntries.end(),
                   [this](const TEntry& a, const TEntry& b) { return Id(a) < Id(b); });
  // Of an ID listed twice, the first line counts.
  FEntries.erase(std::unique(FEntries.begin(), FEntries.end(),
                             [this](const TEntry& a, const TEntry& b) { return Id(a) == Id(b); }),
                 FEntries.end());
}

// Joins the lines into one text and indexes it as above.
TExtensionList::TExtensionList(const TTextList& lines) : TExtensionList(lines.Text()) {}

std::string_view TExtensionList::Id(const TEntry& entry) const {
  return std::string_view(FText).substr(entry.Start, entry.IdLength);
}

std::string_view TExtensionList::Line(const TEntry& entry) const {
  return std::string_view(FText).substr(entry.Start, entry.Length);
}

std::optional<TListedExtension> TExtensionList::Find(std::string_view id,
                                                     TBrowserFamily family) const {
  auto it = std::lower_bound(
      FEntries.begin(), FEntries.end(), id,
      [this](const TEntry& entry, std::string_view wanted) { return Id(entry) < wanted; });
  // lower_bound finds the first ID not below the one asked for; anything but an equal ID means it
  // is not listed.
  if (it == FEntries.end() || Id(*it) != id) return std::nullopt;
  std::vector<std::string> fields = Split(Line(*it).substr(it->IdLength + 1), ';');
  // Missing fields become empty and fields past the fourth are dropped: "…=chrome;Foo" gives
  // browsers "chrome", name "Foo", and empty threat and origin.
  fields.resize(4);
  TListedExtension entry{std::string(id), fields[0], fields[1], fields[2], fields[3]};
  if (entry.Name.empty()) entry.Name = entry.Id;
  // The Chromium family accepts an entry naming chrome or edge; Firefox needs firefox.
  const bool listed = family == bfFirefox
                          ? Names(entry.Browsers, "firefox")
                          : Names(entry.Browsers, "chrome") || Names(entry.Browsers, "edge");
  if (!listed) return std::nullopt;
  return entry;
}

std::vector<std::string> TExtensionList::Ids(TBrowserFamily family) const {
  std::vector<std::string> ids;
  for (const TEntry& entry : FEntries)
    if (Find(Id(entry), family)) ids.emplace_back(Id(entry));
  return ids;
}

const TExtensionList& TExtensionList::Empty() {
  // Built once, on the first call; the reference stays valid until the program ends.
  static const TExtensionList empty;
  return empty;
}

std::string PackExtensionList(const TTextList& source) {
  std::vector<std::pair<std::string_view, const std::string*>> entries;
  for (const std::string& line : source.Lines()) {
    const size_t equals = line.find('=');
    if (!IsRemark(line) && equals != 0 && equals != std::string::npos)
      entries.emplace_back(std::string_view(line).substr(0, equals), &line);
  }
  // The stable sort leaves lines with one ID in source order. Unlike the constructor, this keeps
  // repeated IDs in the packed text.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string packed(ExtensionListMark);
  packed += '\n';
  for (const auto& [id, line] : entries) packed += *line + '\n';
  return packed;
}

std::string ReadExtensionListFile(const std::string& path) {
  std::string text = ReadFile(path, MaxDatabaseFileBytes);
  // With no newline, the whole text is the first line; a trailing CR is allowed.
  std::string_view first = std::string_view(text).substr(0, text.find('\n'));
  if (first.ends_with('\r')) first.remove_suffix(1);
  // Any other first line throws, so a file of another kind gives an error rather than an empty
  // list.
  if (first != ExtensionListMark)
    throw EGrendixError(path + ": not a list of unwanted browser extensions (no \"" +
                        std::string(ExtensionListMark) + "\" line at its start)");
  return text;
}

TExtensionList LoadExtensionList(const std::string& path) {
  return TExtensionList(ReadExtensionListFile(path));
}

std::vector<TCheckFinding> CheckExtensionLines(const TTextList& lines) {
  std::vector<TCheckFinding> findings;
  std::unordered_map<std::string, int> seen;
  for (int index = 0; index < lines.Count(); ++index) {
    const std::string& line = lines[index];
    const int number = index + 1;
    if (IsRemark(line)) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0) {
      findings.push_back({number, "no \"ID=\" at the start of the line"});
      continue;
    }
    const std::string id = line.substr(0, equals);
    // Split keeps empty parts, so "ID=chrome;Foo;;" counts four fields, and one more trailing ";"
    // makes five.
    const std::vector<std::string> fields = Split(std::string_view(line).substr(equals + 1), ';');
    if (fields.size() != 4) {
      findings.push_back({number, "expected browsers;name;threat;origin after the ID, found " +
                                      std::to_string(fields.size()) + " fields"});
      continue;
    }
    bool chromium = false, firefox = false;
    // Each unknown browser gets its own finding, so one line may gain several.
    for (const std::string& browser : Split(fields[0], ',')) {
      if (browser == "chrome" || browser == "edge")
        chromium = true;
      else if (browser == "firefox")
        firefox = true;
      else
        findings.push_back({number, "unknown browser \"" + browser + "\" (chrome, edge, firefox)"});
    }
    // An empty browsers field splits into no parts, so the loop reports nothing and this check
    // does.
    if (fields[0].empty()) findings.push_back({number, "no browser named"});
    if (chromium && !IsChromiumExtensionId(id))
      findings.push_back({number, "\"" + id + "\" is no Chrome or Edge ID (32 letters a to p)"});
    // Firefox IDs are checked only for spaces and tabs.
    if (firefox && (id.find_first_of(" \t") != std::string::npos))
      findings.push_back({number, "\"" + id + "\" is no Firefox add-on ID"});
    if (fields[1].empty()) findings.push_back({number, "empty name"});
    // The map keeps the first line number of each ID, and a later line reports it.
    if (auto [it, added] = seen.emplace(id, number); !added)
      findings.push_back({number, id + " is listed already on line " + std::to_string(it->second)});
  }
  return findings;
}

}  // namespace grendix
