#pragma once

#include "quarantine/ObjectRemover.h"

#include <functional>
#include <string>
#include <vector>

namespace grendix {

class SystemFolders;
class TFolderTest;

// The clean command's removal step: finds the found object's folder on disk again and moves it
// into the quarantine, refusing what lies outside the folders the template tokens stand for
// and the protected folders.
class TQuarantineRemover : public TObjectRemover {
 public:
  // TOKENFOLDERS gives the folders the template tokens stand for, as templates expand them
  // (Windows style, found on disk again through FOLDERTEST). A found path without a drive or a
  // leading separator is taken below FOLDERTEST's drive root, never the working folder.
  TQuarantineRemover(const TFolderTest& folderTest, SystemFolders& hostFolders,
                     std::function<std::string()> settingsFolder,
                     std::function<std::vector<std::string>()> tokenFolders = {})
      : FFolderTest(folderTest),
        FHostFolders(hostFolders),
        FSettingsFolder(std::move(settingsFolder)),
        FTokenFolders(std::move(tokenFolders)) {}

  TRemoveResult Remove(const std::string& path, const std::string& displayName) override;
  void SetProgress(std::function<void(std::uint64_t, std::uint64_t)> progress) override {
    FProgress = std::move(progress);
  }

  // The canonical folders objects may be taken from below.
  std::vector<std::string> KnownFolders() const;

 private:
  const TFolderTest& FFolderTest;
  SystemFolders& FHostFolders;
  std::function<std::string()> FSettingsFolder;
  std::function<std::vector<std::string>()> FTokenFolders;
  std::function<void(std::uint64_t, std::uint64_t)> FProgress;
};

// PATH as the scan takes it: a path without a drive ("X:") or a leading separator counts from
// the drive root.
std::string AnchoredAtDriveRoot(const std::string& path);

}  // namespace grendix
