#pragma once

#include <string>

namespace grendix {

// What became of one object handed to the quarantine. The clean command logs it as
// "Object removed -> " + path, or "Object not removed -> " + path + " (" + Reason + ")".
struct TQuarantineResult {
  bool Removed = false;
  std::string Reason;  // short, when Removed is false
  std::string Id;      // the record's id whenever the quarantine holds (a copy of) the object
};

}  // namespace grendix
