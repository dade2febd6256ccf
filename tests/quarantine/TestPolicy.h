#pragma once
// A removal policy for tests whose objects lie in temporary trees: the temporary folder and
// /dev/shm (the second file system some tests use) are the known folders.

#include "quarantine/RemovalPolicy.h"

#include <filesystem>
#include <string>
#include <vector>

namespace grendix::test {

inline TRemovalPolicy TestPolicy(const std::string& settingsFolder,
                                 std::vector<std::string> protectedFolders = {}) {
  return TRemovalPolicy({std::filesystem::temp_directory_path().string(), "/dev/shm"},
                        std::move(protectedFolders), settingsFolder);
}

}  // namespace grendix::test
