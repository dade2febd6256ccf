/*
 * Adapts TQuarantine to the removal calls a clean makes. It opens a single quarantine on first
 * use. Before each call it hands that quarantine the current progress callback, the batch fixed at
 * construction and the group chosen by the last BeginObject, so every entry records which clean
 * and which found object took it. Each result is copied unchanged into a TRemoveResult.
 */
#include "quarantine/QuarantineRemover.h"

#include "quarantine/Quarantine.h"
#include "quarantine/QuarantineRecord.h"

#include <unistd.h>

#include <ctime>

namespace grendix {

TQuarantineRemover::TQuarantineRemover(TRemovalPolicy policy, std::string settingsFolder)
    : FPolicy(std::move(policy)),
      FSettingsFolder(std::move(settingsFolder)),
      // Time and process tell two cleans apart, even two at once.
      FBatch(FormatQuarantineTime(std::time(nullptr)) + "-" + std::to_string(::getpid())) {}

// A new key is numbered by the count of keys seen so far, so the third new key of batch B gets
// "B/3". A repeated key reuses its earlier group.
void TQuarantineRemover::BeginObject(const std::string& key) {
  auto [group, added] = FGroups.try_emplace(key);
  if (added) group->second = FBatch + "/" + std::to_string(FGroups.size());
  FGroup = group->second;
}

TQuarantine& TQuarantineRemover::Quarantine() {
  // Settings are handed over again on every call, since progress and group may have changed since
  // the last one.
  if (!FQuarantine) FQuarantine.emplace(TQuarantine::FolderIn(FSettingsFolder), FPolicy);
  FQuarantine->SetProgress(FProgress);
  FQuarantine->SetBatch(FBatch);
  FQuarantine->SetGroup(FGroup);
  return *FQuarantine;
}

TRemoveResult TQuarantineRemover::Remove(const std::string& linuxPath,
                                         const std::string& displayName) {
  const TQuarantineResult result = Quarantine().Quarantine(linuxPath, displayName);
  return {result.Removed, result.Reason, result.Id};
}

TRemoveResult TQuarantineRemover::RemoveFile(const std::string& linuxPath,
                                             const std::string& displayName) {
  const TQuarantineResult result = Quarantine().QuarantineFile(linuxPath, displayName);
  return {result.Removed, result.Reason, result.Id};
}

TRemoveResult TQuarantineRemover::ChangeFile(const std::string& path,
                                             const std::string& displayName,
                                             const TFileEdit& change) {
  const TQuarantineResult result = Quarantine().ChangeFile(path, displayName, change);
  return {result.Removed, result.Reason, result.Id};
}

}  // namespace grendix
