/*
 * Opens the target a scan choice names, or gives null for the host and every user; names machine
 * kinds for listings.
 */
#include "app/ScanTarget.h"

namespace grendix {

std::unique_ptr<TTarget> OpenScanTarget(const TScanTargetChoice& choice) {
  switch (choice.Kind) {
    case stWindows:
      return TTarget::OpenWindows(choice.Path);
    case stWine:
      return TTarget::OpenWine(choice.Path);
    case stHost:
    case stEveryUser:
      break;
  }
  return nullptr;
}

const char* TargetKindName(TMachineKind kind) {
  // Any kind other than host and Windows is named "wine".
  return kind == mkHost ? "host" : kind == mkWindows ? "windows" : "wine";
}

}  // namespace grendix
