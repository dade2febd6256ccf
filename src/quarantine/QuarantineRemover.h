#pragma once

#include "quarantine/ObjectRemover.h"

#include <functional>
#include <string>

namespace grendix {

class SystemFolders;
class TFolderTest;

// The clean command's removal step: finds the found object's folder on disk again and moves it
// into the quarantine in the settings folder, refusing protected folders.
class TQuarantineRemover : public TObjectRemover {
 public:
  TQuarantineRemover(const TFolderTest& folderTest, SystemFolders& hostFolders,
                     std::function<std::string()> settingsFolder)
      : FFolderTest(folderTest),
        FHostFolders(hostFolders),
        FSettingsFolder(std::move(settingsFolder)) {}

  TRemoveResult Remove(const std::string& path, const std::string& displayName) override;

 private:
  const TFolderTest& FFolderTest;
  SystemFolders& FHostFolders;
  std::function<std::string()> FSettingsFolder;
};

}  // namespace grendix
