#pragma once

#include "quarantine/ObjectRemover.h"
#include "quarantine/Quarantine.h"
#include "quarantine/RemovalPolicy.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace grendix {

// The clean command's removal step: moves the found object, at its Linux path, into the
// quarantine of the settings folder when the removal policy allows it. One remover is one clean:
// what it takes can be undone as a whole.
class TQuarantineRemover : public TObjectRemover {
 public:
  // POLICY holds the known folders of the scan whose objects this clean takes.
  TQuarantineRemover(TRemovalPolicy policy, std::string settingsFolder);

  // LINUXPATH is the object's absolute Linux path.
  TRemoveResult Remove(const std::string& linuxPath, const std::string& displayName) override;
  TRemoveResult ChangeFile(const std::string& path, const std::string& displayName,
                           const TFileEdit& change) override;
  void BeginObject(const std::string& key) override;
  TRemoveResult RemoveFile(const std::string& linuxPath, const std::string& displayName) override;
  void SetProgress(std::function<void(std::uint64_t, std::uint64_t)> progress) override {
    FProgress = std::move(progress);
  }

 private:
  // The one quarantine of this clean, opened at its first removal.
  TQuarantine& Quarantine();

  std::optional<TQuarantine> FQuarantine;
  TRemovalPolicy FPolicy;
  std::string FSettingsFolder;
  std::function<void(std::uint64_t, std::uint64_t)> FProgress;
  std::string FBatch;
  std::string FGroup;
  std::map<std::string, std::string> FGroups;  // object key -> its group
};

}  // namespace grendix
