/*
 * Brings the support temporary folder and file reader into this namespace and adds a writer.
 */
#pragma once

#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace grendix::test {

using TTempFolder = grendix::testing::TTempFolder;

using grendix::testing::ReadFile;

// Creates missing parent folders, then writes BYTES unchanged, replacing any existing file.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace grendix::test
