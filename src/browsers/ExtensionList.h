#pragma once
// The list of unwanted browser extensions (extdb.dat, packed like the signature database from
// the readable source resources/extensions.txt): one line per ID,
// "ID=browsers;name;threat types;origin", browsers among chrome, edge and firefox. Lines
// starting with "#" are remarks.

#include "browsers/BrowserFolder.h"
#include "core/TextList.h"
#include "database/DatabaseCheck.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace grendix {

struct TListedExtension {
  std::string Id;
  std::string Browsers;  // "chrome", "chrome,edge", "firefox", ...
  std::string Name;
  std::string Threat;
  std::string Origin;
};

class TExtensionList {
 public:
  // The entries of LINES; remarks and lines without an ID are passed over (the checker names
  // them).
  explicit TExtensionList(const TTextList& lines);
  TExtensionList() = default;

  // The entry for ID when it is listed for FAMILY: a Chrome or Edge store ID for every browser
  // of the Chromium family (they install from each other's stores), a Firefox ID for Firefox.
  const TListedExtension* Find(std::string_view id, TBrowserFamily family) const;
  size_t Count() const { return FEntries.size(); }
  // The IDs listed for FAMILY, in the list's order.
  std::vector<std::string> Ids(TBrowserFamily family) const;
  // A list without entries, for as long as the program runs.
  static const TExtensionList& Empty();

 private:
  std::vector<TListedExtension> FEntries;
  std::unordered_map<std::string, size_t> FById;
};

// The list in the packed file PATH; throws as LoadDatabase does when it cannot be read.
TExtensionList LoadExtensionList(const std::string& path);

// Whether ID has the form of a Chrome or Edge store ID: 32 letters a to p.
bool IsChromiumExtensionId(std::string_view id);

// What a maintainer must fix: lines without "=", IDs of the wrong form for their browsers,
// browsers other than chrome, edge and firefox, empty names, fields missing, and IDs listed twice.
std::vector<TCheckFinding> CheckExtensionLines(const TTextList& lines);

}  // namespace grendix
