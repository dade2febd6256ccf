#pragma once
// One object a scan found: the list, the log, the found-object records, the JSON report and the
// exit code all come from it.

#include "browsers/BrowserObject.h"
#include "leftovers/StartEntry.h"
#include "quarantine/ObjectRemover.h"

#include <optional>
#include <string>
#include <vector>

namespace grendix {

struct TFoundObject {
  std::string Kind;                   // which kind of object found it ("folder")
  std::string Name;                   // the display name
  std::string Signature;              // what matched: the path template, an ID, ...
  std::string Expanded;               // the signature as the machine expanded it
  std::string Location;               // as the list and the log show it
  std::string Path;                   // on this machine, in the case it has on disk
  std::vector<std::string> Profiles;  // the profiles that lead to it (none on the host)
  std::vector<std::string> Details;
  std::optional<TRemoveResult> Outcome;   // what a clean did with it; unset until one took it up
  std::optional<TBrowserObject> Browser;  // a browser extension's or policy's, for its clean
  // A leftover: the Path of the object it belongs to, and what a clean takes for it.
  std::string Owner;
  std::vector<TLeftoverPart> Parts;
};

}  // namespace grendix
