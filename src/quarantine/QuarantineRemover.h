#pragma once

#include "quarantine/ObjectRemover.h"
#include "quarantine/RemovalPolicy.h"

#include <functional>
#include <string>

namespace grendix {

// The clean command's removal step: the object passes the removal policy, then moves into the
// quarantine of SETTINGSFOLDER.
class TQuarantineRemover : public TObjectRemover {
 public:
  TQuarantineRemover(TRemovalPolicy policy, std::string settingsFolder)
      : FPolicy(std::move(policy)), FSettingsFolder(std::move(settingsFolder)) {}

  TRemoveResult Remove(const std::string& path, const std::string& displayName) override;
  void SetProgress(std::function<void(std::uint64_t, std::uint64_t)> progress) override {
    FProgress = std::move(progress);
  }

 private:
  TRemovalPolicy FPolicy;
  std::string FSettingsFolder;
  std::function<void(std::uint64_t, std::uint64_t)> FProgress;
};

}  // namespace grendix
