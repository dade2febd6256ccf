#include "quarantine/QuarantineRemover.h"

#include "quarantine/Quarantine.h"

namespace grendix {

TRemoveResult TQuarantineRemover::Remove(const std::string& linuxPath,
                                         const std::string& displayName) {
  TQuarantine quarantine(TQuarantine::FolderIn(FSettingsFolder()), FPolicy());
  quarantine.SetProgress(FProgress);
  TQuarantineResult result = quarantine.Quarantine(linuxPath, displayName);
  return {result.Removed, result.Reason, result.Id};
}

}  // namespace grendix
