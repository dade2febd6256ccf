#pragma once
// Which machine a scan looks at: the host (the default), every user of the host (for root), a
// Windows installation or a Wine prefix.

#include "targets/Target.h"

#include <memory>
#include <string>

namespace grendix {

enum TScanTargetKind : unsigned char { stHost, stWindows, stWine, stEveryUser };

struct TScanTargetChoice {
  TScanTargetKind Kind = stHost;
  std::string Path;  // the installation's system drive or the prefix; unused for the host
};

// The target CHOICE names, read afresh; null for the host and for every user of it. Throws
// EGrendixError when the folder is not such a target.
std::unique_ptr<TTarget> OpenScanTarget(const TScanTargetChoice& choice);

// "windows" or "wine", as listings and reports name the kinds.
const char* TargetKindName(TMachineKind kind);

}  // namespace grendix
