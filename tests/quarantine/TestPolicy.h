#pragma once
// A removal policy for tests whose objects lie in temporary trees: the temporary folder and
// /dev/shm (the second file system some tests use) are the known folders, and the folders whose
// files a clean may change.

#include "quarantine/RemovalPolicy.h"

#include <filesystem>
#include <string>
#include <vector>

namespace grendix::test {

inline TRemovalPolicy TestPolicy(const std::string& settingsFolder,
                                 std::vector<std::string> protectedFolders = {}) {
  const std::vector<std::string> places = {std::filesystem::temp_directory_path().string(),
                                           "/dev/shm"};
  return TRemovalPolicy(places, std::move(protectedFolders), settingsFolder, places);
}

}  // namespace grendix::test
