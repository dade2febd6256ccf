#pragma once
// Small file trees for the quarantine's tests, built inside a temporary folder of their own.

#include <sys/stat.h>
#include <unistd.h>

#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace grendix::test {

// A scratch folder with the quarantine tests' ways of filling it.
class TTempTree : public TTempFolder {
 public:
  using TTempFolder::TTempFolder;
  const std::string& Root() const { return Path(); }

  // Creates the folder RELATIVE with every missing level.
  std::string Folder(const std::string& relative, mode_t mode = 0755) const {
    std::string path = *this / relative;
    std::filesystem::create_directories(path);
    ::chmod(path.c_str(), mode);
    return path;
  }
  std::string File(const std::string& relative, const std::string& bytes,
                   mode_t mode = 0644) const {
    std::string path = *this / relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
    return path;
  }
  std::string Link(const std::string& relative, const std::string& target) const {
    std::string path = *this / relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::create_symlink(target, path);
    return path;
  }
};

inline bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Everything at and below PATH as relative path -> kind, permission bits, file modification
// time and contents or link text, links not followed. Two equal snapshots are the same tree.
inline std::map<std::string, std::string> Snapshot(const std::string& path) {
  std::map<std::string, std::string> entries;
  auto describe = [](const std::filesystem::path& entry) {
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0) return std::string("missing");
    std::string perms = std::to_string(st.st_mode & 07777);
    if (S_ISLNK(st.st_mode)) return "link -> " + std::filesystem::read_symlink(entry).string();
    if (S_ISDIR(st.st_mode)) return "folder " + perms;
    if (S_ISREG(st.st_mode))
      return "file " + perms + " @" + std::to_string(st.st_mtim.tv_sec) + "." +
             std::to_string(st.st_mtim.tv_nsec) + " " + ReadFile(entry);
    return std::string("special");
  };
  entries["."] = describe(path);
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
      entries[entry.path().lexically_relative(path).string()] = describe(entry.path());
  }
  return entries;
}

// The entries of the quarantine folder FOLDER: its folders but its own bookkeeping (".pending"),
// which must hold nothing then.
inline std::vector<std::string> EntryFolders(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == ".pending" && std::filesystem::is_empty(entry.path())) continue;
    names.push_back(name);
  }
  return names;
}

}  // namespace grendix::test
