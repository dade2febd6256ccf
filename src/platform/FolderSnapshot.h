#pragma once

#include "platform/FolderTest.h"

#include <sys/types.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace grendix {

// The folder test of TFolderTest, with the same rules, for one scan: each folder on the way is
// listed once, the first time a path passes through it, and later paths are answered from that
// listing (entry types from the listing, a stat only for links, entries of unknown type and
// folders found). So a folder made after its parent was listed is not seen; make a new snapshot
// for every scan. A folder that cannot be listed but can be passed through is tested name by
// name, as TFolderTest does. Not thread-safe.
class TFolderSnapshot {
 public:
  explicit TFolderSnapshot(std::string driveRoot = "/");
  ~TFolderSnapshot();
  TFolderSnapshot(const TFolderSnapshot&) = delete;
  TFolderSnapshot& operator=(const TFolderSnapshot&) = delete;

  bool IsFolder(const std::string& path) const;
  std::optional<std::string> Resolve(const std::string& path) const;
  const std::string& DriveRoot() const { return FDriveRoot; }

 private:
  struct TNode;
  struct TEntry;

  // Whether PATH names a folder; if so, its parent's node and its entry there, or for a path of
  // no components the base node and a null entry.
  bool Walk(const std::string& path, const TNode*& parent, const TEntry*& entry) const;
  TNode* Base(bool rooted) const;
  void List(TNode& node) const;
  const TEntry* Match(TNode& node, std::string_view part) const;
  bool IsFolderEntry(const TNode& node, const TEntry& entry) const;

  std::string FDriveRoot;
  mutable std::unique_ptr<TNode> FDrive;  // FDriveRoot
  mutable std::unique_ptr<TNode> FSlash;  // "/", where relative paths start
  mutable TFolderPath FSplit;             // reused by every call
  mutable std::string FLower;             // reused by every call
};

}  // namespace grendix
