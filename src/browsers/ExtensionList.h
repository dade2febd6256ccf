#pragma once
// The list of unwanted browser extensions: one line per ID, "ID=browsers;name;threat types;origin",
// browsers among chrome, edge and firefox; lines starting with "#" are remarks. The readable
// source is resources/extensions.txt; the shipped extdb.dat is the same text under a first line
// that marks it, its entries sorted by ID. It is neither scrambled nor compressed: every scan with
// browsers loads it, and unpacking bzip2 cost several times what the browser scan itself does.

#include "browsers/BrowserFolder.h"
#include "core/TextList.h"
#include "database/DatabaseCheck.h"

#include <optional>
#include <string>
#include <string_view>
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
  // The entries of TEXT's lines; remarks and lines without an ID are passed over (the checker
  // names them), and of an ID listed twice the first line counts. An entry is taken apart only
  // when it is asked for.
  explicit TExtensionList(std::string text);
  explicit TExtensionList(const TTextList& lines);
  TExtensionList() = default;

  // The entry for ID when it is listed for FAMILY: a Chrome or Edge store ID for every browser
  // of the Chromium family (they install from each other's stores), a Firefox ID for Firefox.
  std::optional<TListedExtension> Find(std::string_view id, TBrowserFamily family) const;
  size_t Count() const { return FEntries.size(); }
  // The IDs listed for FAMILY, sorted.
  std::vector<std::string> Ids(TBrowserFamily family) const;
  // A list without entries, for as long as the program runs.
  static const TExtensionList& Empty();

 private:
  struct TEntry {
    size_t Start;     // of the line in FText
    size_t IdLength;  // up to the "="
    size_t Length;
  };
  std::string_view Id(const TEntry& entry) const;
  std::string_view Line(const TEntry& entry) const;

  std::string FText;
  std::vector<TEntry> FEntries;  // by ID, then by line
};

// The first line of a packed list.
inline constexpr std::string_view ExtensionListMark = "#grendix-extension-list 1";

// The packed list of SOURCE's entries: the mark, then the entries sorted by ID (in their order
// where an ID stands twice); remarks are left out.
std::string PackExtensionList(const TTextList& source);

// The text of the packed list in PATH, mark included; throws EGrendixError when PATH cannot be
// read or holds no packed list.
std::string ReadExtensionListFile(const std::string& path);

// The list in the packed file PATH; throws as ReadExtensionListFile does.
TExtensionList LoadExtensionList(const std::string& path);

// Whether ID has the form of a Chrome or Edge store ID: 32 letters a to p.
bool IsChromiumExtensionId(std::string_view id);

// What a maintainer must fix: lines without "=", IDs of the wrong form for their browsers,
// browsers other than chrome, edge and firefox, empty names, fields missing, and IDs listed twice.
std::vector<TCheckFinding> CheckExtensionLines(const TTextList& lines);

}  // namespace grendix
