#include "browsers/ExtensionList.h"

#include "database/Database.h"

namespace grendix {
namespace {

// The parts of TEXT between SEPARATORs; none for empty text.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool IsRemark(const std::string& line) {
  return line.empty() || line.front() == '#';
}

bool Names(const std::string& browsers, std::string_view browser) {
  for (const std::string& part : Split(browsers, ','))
    if (part == browser) return true;
  return false;
}

}  // namespace

bool IsChromiumExtensionId(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id)
    if (c < 'a' || c > 'p') return false;
  return true;
}

TExtensionList::TExtensionList(const TTextList& lines) {
  FEntries.reserve(static_cast<size_t>(lines.Count()));
  FById.reserve(static_cast<size_t>(lines.Count()));
  for (const std::string& line : lines.Lines()) {
    const size_t equals = line.find('=');
    if (IsRemark(line) || equals == 0 || equals == std::string::npos) continue;
    std::vector<std::string> fields = Split(std::string_view(line).substr(equals + 1), ';');
    fields.resize(4);
    TListedExtension entry{line.substr(0, equals), fields[0], fields[1], fields[2], fields[3]};
    if (entry.Name.empty()) entry.Name = entry.Id;
    if (FById.emplace(entry.Id, FEntries.size()).second) FEntries.push_back(std::move(entry));
  }
}

const TListedExtension* TExtensionList::Find(std::string_view id, TBrowserFamily family) const {
  auto it = FById.find(std::string(id));
  if (it == FById.end()) return nullptr;
  const TListedExtension& entry = FEntries[it->second];
  const bool listed = family == bfFirefox
                          ? Names(entry.Browsers, "firefox")
                          : Names(entry.Browsers, "chrome") || Names(entry.Browsers, "edge");
  return listed ? &entry : nullptr;
}

std::vector<std::string> TExtensionList::Ids(TBrowserFamily family) const {
  std::vector<std::string> ids;
  for (const TListedExtension& entry : FEntries)
    if (Find(entry.Id, family)) ids.push_back(entry.Id);
  return ids;
}

const TExtensionList& TExtensionList::Empty() {
  static const TExtensionList empty;
  return empty;
}

TExtensionList LoadExtensionList(const std::string& path) {
  TTextList lines;
  LoadDatabase(path, lines);
  return TExtensionList(lines);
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
    const std::vector<std::string> fields = Split(std::string_view(line).substr(equals + 1), ';');
    if (fields.size() != 4) {
      findings.push_back({number, "expected browsers;name;threat;origin after the ID, found " +
                                      std::to_string(fields.size()) + " fields"});
      continue;
    }
    bool chromium = false, firefox = false;
    for (const std::string& browser : Split(fields[0], ',')) {
      if (browser == "chrome" || browser == "edge")
        chromium = true;
      else if (browser == "firefox")
        firefox = true;
      else
        findings.push_back({number, "unknown browser \"" + browser + "\" (chrome, edge, firefox)"});
    }
    if (fields[0].empty()) findings.push_back({number, "no browser named"});
    if (chromium && !IsChromiumExtensionId(id))
      findings.push_back({number, "\"" + id + "\" is no Chrome or Edge ID (32 letters a to p)"});
    if (firefox && (id.find_first_of(" \t") != std::string::npos))
      findings.push_back({number, "\"" + id + "\" is no Firefox add-on ID"});
    if (fields[1].empty()) findings.push_back({number, "empty name"});
    if (auto [it, added] = seen.emplace(id, number); !added)
      findings.push_back({number, id + " is listed already on line " + std::to_string(it->second)});
  }
  return findings;
}

}  // namespace grendix
