#pragma once

#include "platform/FolderTest.h"
#include "platform/LinkFreeLookup.h"

#include <sys/types.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

 public:
  // A folder a path reached, for paths below it to go on from instead of passing its ancestors
  // again; valid as long as the snapshot.
  struct TPlace {
    TNode* Folder = nullptr;
    bool ThroughEntry = false;  // not the base: tested again when it is itself the answer
  };
  // The place of the folder PATH names; nullopt where Resolve would give nullopt, though a folder
  // removed since its parent was listed is still reached.
  std::optional<TPlace> Reach(const std::string& path) const;
  // The place of PLACE's folder followed by PARTS (single names, not "." or "..").
  std::optional<TPlace> Reach(const TPlace& place, std::span<const std::string_view> parts) const;
  // What Resolve gives, with the folder's canonical path beside it (empty where there is none),
  // as realpath gives it at the time of the call.
  struct TFound {
    std::string Path;
    std::string Real;
  };
  std::optional<TFound> Find(const std::string& path) const;
  std::optional<TFound> Find(const TPlace& place, std::span<const std::string_view> parts) const;
  // Calls ADD with the ANSI lower-case name of every entry in PLACE's folder, listing it if it
  // was not yet: a name missing there is no folder below PLACE. False, with no call, for a
  // folder that cannot be listed, where any name may still be one.
  bool ForEachLowerName(const TPlace& place,
                        const std::function<void(const std::string&)>& add) const;

 private:
  // Where a walk stands: a folder's parent node and its entry there, or for a path of no
  // components the base node and a null entry.
  struct TStep {
    TNode* Parent = nullptr;
    const TEntry* Entry = nullptr;
  };
  // STEP's folder as a node, made when first entered.
  TNode& Enter(const TStep& step) const;
  // Walks PARTS on from STEP; false when one of them names no folder.
  bool Walk(TStep& step, std::span<const std::string_view> parts) const;
  bool WalkPath(const std::string& path, TStep& step) const;
  std::optional<std::string> Resolve(const TStep& step) const;
  // NODE's folder found; TESTED: reached through an entry, so tested once more.
  std::optional<TFound> Find(const TNode& node, bool tested) const;
  // The canonical path of the folder PATH when no link lies on its way from the drive root;
  // nullopt otherwise, or where that cannot be told in one look-up.
  std::optional<std::string> LinkFreeRealPath(const std::string& path) const;
  TNode* Base(bool rooted) const;
  void List(TNode& node) const;
  const TEntry* Match(TNode& node, std::string_view part) const;
  bool IsFolderEntry(const TNode& node, const TEntry& entry) const;

  std::string FDriveRoot;
  mutable std::optional<TLinkFreeLookup> FLookup;  // below FDriveRoot, once asked
  mutable std::unique_ptr<TNode> FDrive;           // FDriveRoot
  mutable std::unique_ptr<TNode> FSlash;           // "/", where relative paths start
  mutable TFolderPath FSplit;                      // reused by every call
  // The last walk's base, names and steps, as far as they can be taken again.
  mutable TNode* FLastBase = nullptr;
  mutable std::vector<std::string> FLastParts;
  mutable std::vector<TStep> FLastSteps;
  mutable std::string FLower;  // reused by every call
};

}  // namespace grendix
