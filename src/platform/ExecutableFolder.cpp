/*
 * Reads the /proc/self/exe link for the program file's folder; a failed read gives empty text,
 * else one trailing slash is ensured.
 */
#include "platform/ExecutableFolder.h"

#include <filesystem>

namespace grendix {

std::string ExecutableFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return {};
  std::string folder = exe.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace grendix
