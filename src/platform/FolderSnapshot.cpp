/*
 * Answers folder tests for one scan from a tree of folder listings filled on demand. A path is
 * split into parts and walked from a base node, either the drive root or "/". Each node is listed
 * on first entry and sorted by ANSI lower-case name, and each part is matched without regard to
 * case, preferring its exact spelling. A folder that cannot be listed instead collects the names
 * tested in it one by one. WalkPath reuses the previous walk's steps through listed folders, and
 * Resolve, Find and Reach turn the final step into a path, a path with its canonical form, or a
 * place later walks start from.
 */
#include "platform/FolderSnapshot.h"

#include "core/AnsiText.h"
#include "core/UniqueDir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>

namespace grendix {
namespace {

// Adds '/' unless DIR already ends with one: ("/usr", "bin") gives "/usr/bin", ("/", "etc") gives
// "/etc", and an empty DIR gives "/bin".
std::string Join(const std::string& dir, std::string_view name) {
  std::string path;
  path.reserve(dir.size() + 1 + name.size());
  path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// stat follows links, so a link to a folder counts as one; any stat failure counts as no folder.
bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Folder and Child are mutable because steps reach entries through const pointers. Folder is -1
// when unknown, 0 for no folder and 1 for a folder.
struct TFolderSnapshot::TEntry {
  std::string Lower;  // the name in ANSI lower case
  std::string Name;
  unsigned char Type = DT_UNKNOWN;
  mutable signed char Folder = -1;  // -1 until known
  mutable std::unique_ptr<TNode> Child;
};

struct TFolderSnapshot::TNode {
  // nsUnlistable is set when opening the folder fails; its Entries then hold only the names tried.
  enum TState : unsigned char { nsUnread, nsListed, nsUnlistable };
  std::string Path;
  TState State = nsUnread;
  // Sorted by lower-case name, then by name: one block however many names, searched by halves.
  // In a folder that cannot be listed, the names tested so far.
  std::vector<TEntry> Entries;
};

namespace {

// equal_range compares an entry with a lower-case key in both orders, so both overloads are
// needed.
struct TByLower {
  template <class TEntryType>
  bool operator()(const TEntryType& entry, const std::string& lower) const {
    return entry.Lower < lower;
  }
  template <class TEntryType>
  bool operator()(const std::string& lower, const TEntryType& entry) const {
    return lower < entry.Lower;
  }
};

}  // namespace

// Trailing slashes are dropped: "/mnt/c//" gives "/mnt/c", and an empty or all-slash text gives
// "/".
TFolderSnapshot::TFolderSnapshot(std::string driveRoot) {
  size_t last = driveRoot.find_last_not_of('/');
  FDriveRoot = last == std::string::npos ? std::string("/") : driveRoot.substr(0, last + 1);
}

TFolderSnapshot::~TFolderSnapshot() = default;

// Each base is made and tested once; one that was no folder then keeps an empty path and gives
// nullptr on every later call.
TFolderSnapshot::TNode* TFolderSnapshot::Base(bool rooted) const {
  std::unique_ptr<TNode>& base = rooted ? FDrive : FSlash;
  if (!base) {
    base = std::make_unique<TNode>();
    base->Path = rooted ? FDriveRoot : std::string("/");
    // A missing base is remembered by its empty path.
    if (!IsDirectory(base->Path)) base->Path.clear();
  }
  return base->Path.empty() ? nullptr : base.get();
}

// Called only for an unread node, whose Entries are still empty.
void TFolderSnapshot::List(TNode& node) const {
  TUniqueDir handle = OpenDir(node.Path);
  if (!handle) {
    node.State = TNode::nsUnlistable;
    return;
  }
  while (const dirent* found = ::readdir(handle.get())) {
    std::string_view name(found->d_name);
    if (name == "." || name == "..") continue;
    TEntry& entry = node.Entries.emplace_back();
    entry.Lower = AnsiLowerCase(name);
    entry.Name = name;
    entry.Type = found->d_type;
  }
  // Ties in lower case are ordered by exact name, which the sorted insert in Match relies on.
  std::sort(node.Entries.begin(), node.Entries.end(), [](const TEntry& a, const TEntry& b) {
    return a.Lower != b.Lower ? a.Lower < b.Lower : a.Name < b.Name;
  });
  node.State = TNode::nsListed;
}

// The answer is cached in the entry. DT_DIR is trusted, links and entries of unknown type are
// stat'd, and any other type is never a folder.
bool TFolderSnapshot::IsFolderEntry(const TNode& node, const TEntry& entry) const {
  if (entry.Folder < 0) {
    if (entry.Type == DT_DIR)
      entry.Folder = 1;
    else if (entry.Type == DT_LNK || entry.Type == DT_UNKNOWN)
      entry.Folder = IsDirectory(Join(node.Path, entry.Name)) ? 1 : 0;
    else
      entry.Folder = 0;
  }
  return entry.Folder == 1;
}

// FLower is a buffer reused by every call, and [first, last) holds every entry whose lower-case
// name equals the part's.
const TFolderSnapshot::TEntry* TFolderSnapshot::Match(TNode& node, std::string_view part) const {
  if (node.State == TNode::nsUnread) List(node);
  FLower.assign(part);
  for (char& c : FLower) c = AnsiLowerChar(c);
  auto [first, last] =
      std::equal_range(node.Entries.begin(), node.Entries.end(), FLower, TByLower{});
  if (node.State == TNode::nsUnlistable) {
    // Only the exact name can be tried, once.
    auto it = std::find_if(first, last, [&](const TEntry& e) { return e.Name == part; });
    if (it == last) {
      // The new name goes where it keeps the exact-name order among its lower-case equals.
      it = std::find_if(first, last, [&](const TEntry& e) { return e.Name > part; });
      TEntry entry;
      entry.Lower = FLower;
      entry.Name = part;
      // The insert can move every entry of this node, but Child nodes keep their addresses, which
      // is why Reach keeps nodes rather than entries.
      it = node.Entries.insert(it, std::move(entry));
    }
    return IsFolderEntry(node, *it) ? &*it : nullptr;
  }
  // Exact spelling wins: with "Docs" a file and "docs" a folder, the part "Docs" fails here and
  // then matches "docs" below.
  for (auto it = first; it != last; ++it)
    if (it->Name == part && IsFolderEntry(node, *it)) return &*it;
  for (auto it = first; it != last; ++it)
    if (it->Name != part && IsFolderEntry(node, *it)) return &*it;
  return nullptr;
}

// A null entry means the step stands at the base itself; otherwise the child node is made on first
// entry, with its path joined from the parent's.
TFolderSnapshot::TNode& TFolderSnapshot::Enter(const TStep& step) const {
  const TEntry* entry = step.Entry;
  if (!entry) return *step.Parent;
  if (!entry->Child) {
    entry->Child = std::make_unique<TNode>();
    entry->Child->Path = Join(step.Parent->Path, entry->Name);
  }
  return *entry->Child;
}

// Each part enters the current folder and matches there, and the first miss ends the walk.
bool TFolderSnapshot::Walk(TStep& step, std::span<const std::string_view> parts) const {
  for (std::string_view part : parts) {
    TNode& node = Enter(step);
    const TEntry* next = Match(node, part);
    if (!next) return false;
    step = {&node, next};
  }
  return true;
}

bool TFolderSnapshot::WalkPath(const std::string& path, TStep& step) const {
  // FSplit's parts are views into FSplit, which the next call overwrites, so FLastParts keeps
  // copies.
  if (!SplitFolderPath(path, FSplit)) return false;
  TNode* base = Base(FSplit.Rooted);
  if (!base) return false;
  // Paths come in runs below one folder (a profile's values, say): the steps this walk shares
  // with the last one are taken from it instead of being matched again.
  const std::vector<std::string_view>& parts = FSplit.Parts;
  // Shared steps count only when the base is the same: after "/home/a/x/y", a walk of
  // "/home/a/x/z" through listed folders starts from the third kept step and matches only "z".
  size_t same = 0;
  if (base == FLastBase)
    while (same < parts.size() && same < FLastParts.size() && parts[same] == FLastParts[same])
      ++same;
  FLastBase = base;
  FLastParts.resize(same);
  FLastSteps.resize(same);
  // The walk starts from the last shared step, or at the base with no entry.
  step = same > 0 ? FLastSteps[same - 1] : TStep{base, nullptr};
  for (size_t i = same; i < parts.size(); ++i) {
    TNode& node = Enter(step);
    const TEntry* next = Match(node, parts[i]);
    if (!next) return false;
    step = {&node, next};
    // Entries of a folder that could not be listed move as tried names are added: only steps
    // through listed folders are kept.
    if (FLastSteps.size() == i && node.State == TNode::nsListed) {
      FLastParts.emplace_back(parts[i]);
      FLastSteps.push_back(step);
    }
  }
  return true;
}

std::optional<std::string> TFolderSnapshot::Resolve(const TStep& step) const {
  // The base was tested when it was made, so it is returned without another test.
  if (!step.Entry) return step.Parent->Path;
  // A folder found is tested once more, so one removed since its parent was listed is not
  // reported.
  std::string found = Join(step.Parent->Path, step.Entry->Name);
  if (!IsDirectory(found)) return std::nullopt;
  return found;
}

std::optional<std::string> TFolderSnapshot::LinkFreeRealPath(const std::string& path) const {
  // PATH must start with FDriveRoot and, unless that is "/", carry on with '/' or end there: under
  // "/mnt/c", "/mnt/cd" is refused.
  if (path.compare(0, FDriveRoot.size(), FDriveRoot) != 0) return std::nullopt;
  if (path.size() > FDriveRoot.size() && FDriveRoot != "/" && path[FDriveRoot.size()] != '/')
    return std::nullopt;
  if (!FLookup) FLookup.emplace(FDriveRoot);
  // For "/mnt/c/x" under "/mnt/c" this is 7, passing "x". A path equal to the root passes empty
  // text.
  const size_t start = std::min(path.size(), FDriveRoot == "/" ? 1 : FDriveRoot.size() + 1);
  return FLookup->RealPath(path.substr(start));
}

std::optional<TFolderSnapshot::TFound> TFolderSnapshot::Find(const TNode& node, bool tested) const {
  // The link-free answer is tried first; only when it gives none is the folder tested again, if
  // asked, and RealPath called.
  if (std::optional<std::string> real = LinkFreeRealPath(node.Path))
    return TFound{node.Path, std::move(*real)};
  if (tested && !IsDirectory(node.Path)) return std::nullopt;
  return TFound{node.Path, RealPath(node.Path)};
}

std::optional<TFolderSnapshot::TFound> TFolderSnapshot::Find(const std::string& path) const {
  TStep step;
  if (!WalkPath(path, step)) return std::nullopt;
  // The base, reached with no entry, is not tested again.
  return Find(Enter(step), step.Entry != nullptr);
}

std::optional<TFolderSnapshot::TFound> TFolderSnapshot::Find(
    const TPlace& place, std::span<const std::string_view> parts) const {
  // No parts means the place itself, tested again only when it was reached through an entry.
  if (parts.empty()) return Find(*place.Folder, place.ThroughEntry);
  TStep step{place.Folder, nullptr};
  if (!Walk(step, parts)) return std::nullopt;
  return Find(Enter(step), true);
}

// A path that fails to walk gives nullopt without any test.
std::optional<std::string> TFolderSnapshot::Resolve(const std::string& path) const {
  TStep step;
  if (!WalkPath(path, step)) return std::nullopt;
  return Resolve(step);
}

std::optional<TFolderSnapshot::TPlace> TFolderSnapshot::Reach(const std::string& path) const {
  TStep step;
  if (!WalkPath(path, step)) return std::nullopt;
  // The folder's node, not its entry, is kept: an entry may move when its folder's names grow.
  return TPlace{&Enter(step), step.Entry != nullptr};
}

// No parts gives the same place; otherwise the folder reached is marked as reached through an
// entry.
std::optional<TFolderSnapshot::TPlace> TFolderSnapshot::Reach(
    const TPlace& place, std::span<const std::string_view> parts) const {
  if (parts.empty()) return place;
  TStep step{place.Folder, nullptr};
  if (!Walk(step, parts)) return std::nullopt;
  return TPlace{&Enter(step), true};
}

// Reports every entry, folders or not, and names that differ only in case are reported once
// because equal lower-case names lie next to each other after sorting.
bool TFolderSnapshot::ForEachLowerName(const TPlace& place,
                                       const std::function<void(const std::string&)>& add) const {
  TNode& node = *place.Folder;
  if (node.State == TNode::nsUnread) List(node);
  if (node.State != TNode::nsListed) return false;
  for (size_t i = 0; i < node.Entries.size(); ++i)
    if (i == 0 || node.Entries[i].Lower != node.Entries[i - 1].Lower) add(node.Entries[i].Lower);
  return true;
}

bool TFolderSnapshot::IsFolder(const std::string& path) const {
  return Resolve(path).has_value();
}

}  // namespace grendix
