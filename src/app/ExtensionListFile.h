#pragma once
// The list of unwanted browser extensions the programs ship beside the signature database.

#include "browsers/ExtensionList.h"

#include <memory>
#include <string>

namespace grendix {

inline constexpr const char* ExtensionListFileName = "extdb.dat";

// The list in PATH; null when PATH is no regular file (the browser extensions are then not looked
// for). Throws as LoadDatabase does when the file cannot be read.
std::shared_ptr<const TExtensionList> LoadExtensionListFile(const std::string& path);

}  // namespace grendix
