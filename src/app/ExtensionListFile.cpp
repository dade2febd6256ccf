/*
 * Loads the extension list only when the path names a regular file; a missing path and a failed
 * check both give null.
 */
#include "app/ExtensionListFile.h"

#include <filesystem>

namespace grendix {

std::shared_ptr<const TExtensionList> LoadExtensionListFile(const std::string& path) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return nullptr;
  return std::make_shared<const TExtensionList>(LoadExtensionList(path));
}

}  // namespace grendix
