/*
 * Decides whether a Windows-style path names a folder on Linux and gives the folder's on-disk
 * spelling. SplitFolderPath turns the text into components and puts the working folder's
 * components first for a relative path. Resolve then walks those components from the drive root or
 * "/", asking MatchComponent for each step. MatchComponent tries the exact name first and then a
 * case-insensitive lookup in a listing of the parent folder. Listing caches each listing by folder
 * path and reuses it only while the folder's device, inode and modification time are unchanged and
 * the listing was settled.
 */
#include "platform/FolderTest.h"

#include "core/AnsiText.h"
#include "core/UniqueDir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace grendix {
namespace {

// Enough for a scan's working set of folders; the cache simply starts again beyond it.
constexpr size_t MaxListings = 4096;
// File times move in clock ticks; a listing taken this long after the last change is safe.
constexpr time_t SettleSeconds = 2;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::string Join(const std::string& dir, const std::string& name) {
  // Avoids a doubled separator: Join("/", "usr") gives "/usr", while Join("/usr", "lib") gives
  // "/usr/lib".
  return (!dir.empty() && dir.back() == '/') ? dir + name : dir + "/" + name;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string WorkingFolder() {
  // getcwd with a null buffer and size 0 allocates a buffer of the needed size, which free
  // releases; a failure gives empty text.
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  return cwd ? std::string(cwd.get()) : std::string();
}

// Appends the components of TEXT to PARTS, taking "." and ".." by the text as Windows does, so
// ".." at the start stays there.
void AppendComponents(std::string_view text, std::vector<std::string_view>& parts) {
  size_t pos = 0;
  // Runs while pos <= size, so the part after the last separator is still taken. Empty parts from
  // doubled or trailing separators are skipped. A ".." with nothing before it is dropped, so
  // "a\..\..\b" gives [b].
  while (pos <= text.size()) {
    size_t end = pos;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    std::string_view part = text.substr(pos, end - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    // Steps past the separator; at the end of the text this makes pos size+1, which ends the loop.
    pos = end + 1;
  }
}

}  // namespace

std::string RealPath(const std::string& path) {
  // realpath with a null buffer allocates the result; a missing path or a failed resolution gives
  // empty text.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

bool SplitFolderPath(std::string_view path, TFolderPath& out) {
  out.Parts.clear();
  out.WorkingFolder.clear();
  // A NUL would silently cut the path short at the system calls, so such text is refused.
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  // Only a letter followed by ':' counts as a drive. "C:" alone leaves an empty path, which is
  // still rooted and resolves to the drive root.
  bool drive = path.size() >= 2 && path[1] == ':' &&
               ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (drive) path.remove_prefix(2);
  out.Rooted = drive || IsSeparator(path[0]);
  if (!out.Rooted) {
    // The working folder's own components are real names already; ".." may climb out of it.
    out.WorkingFolder = WorkingFolder();
    if (out.WorkingFolder.empty()) return false;
    // These parts are views into out.WorkingFolder, so that string must stay unchanged while Parts
    // are in use.
    AppendComponents(out.WorkingFolder, out.Parts);
  }
  AppendComponents(path, out.Parts);
  return true;
}

TFolderTest::TFolderTest(std::string driveRoot) {
  // Trailing separators go; a root of nothing but separators, or none at all, is "/".
  size_t last = driveRoot.find_last_not_of('/');
  // For example, "/mnt/c//" becomes "/mnt/c", and "///" or "" becomes "/".
  FDriveRoot = last == std::string::npos ? std::string("/") : driveRoot.substr(0, last + 1);
}

bool TFolderTest::IsFolder(const std::string& path) const {
  return Resolve(path).has_value();
}

std::optional<std::string> TFolderTest::Resolve(const std::string& path) const {
  TFolderPath split;
  if (!SplitFolderPath(path, split)) return std::nullopt;
  // A relative path already starts with the working folder's components, which are absolute, so it
  // is walked from "/" rather than from the drive root.
  std::string current = split.Rooted ? FDriveRoot : std::string("/");
  if (!IsDirectory(current)) return std::nullopt;
  for (std::string_view part : split.Parts) {
    std::optional<std::string> name = MatchComponent(current, std::string(part));
    if (!name) return std::nullopt;
    // Appends the spelling found on disk, so each later component is looked up in the folder under
    // its real name.
    current = Join(current, *name);
  }
  return current;
}

std::optional<std::string> TFolderTest::MatchComponent(const std::string& dir,
                                                       const std::string& component) const {
  // stat follows links, so a link to a folder matches too, and the common exact-case path needs no
  // listing.
  if (IsDirectory(Join(dir, component))) return component;
  const TListing* listing = Listing(dir);
  if (!listing) return std::nullopt;
  auto found = listing->ByLowerName.find(AnsiLowerCase(component));
  if (found == listing->ByLowerName.end()) return std::nullopt;
  // Names sharing the lower-case form are tried in sorted order, skipping the exact spelling
  // already tested. For "docs", with "DOCS" a file and "Docs" a folder, "DOCS" sorts first and
  // fails the test, and "Docs" is returned.
  for (const std::string& name : found->second)
    if (name != component && IsDirectory(Join(dir, name))) return name;
  return std::nullopt;
}

const TFolderTest::TListing* TFolderTest::Listing(const std::string& dir) const {
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return nullptr;
  auto cached = FListings.find(dir);
  // A cached listing is used only when it was settled and the folder's identity and nanosecond
  // modification time still match.
  if (cached != FListings.end() && cached->second.Settled && cached->second.Device == info.st_dev &&
      cached->second.Inode == info.st_ino &&
      cached->second.Modified.tv_sec == info.st_mtim.tv_sec &&
      cached->second.Modified.tv_nsec == info.st_mtim.tv_nsec)
    return &cached->second;

  TUniqueDir handle = OpenDir(dir);
  if (!handle) return nullptr;
  TListing listing;
  listing.Device = info.st_dev;
  listing.Inode = info.st_ino;
  listing.Modified = info.st_mtim;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // With SettleSeconds at 2, a folder changed at second 100 and listed at 101 is listed again on
  // the next call; if listed at 102, the listing is kept.
  listing.Settled = now.tv_sec - info.st_mtim.tv_sec >= SettleSeconds;
  while (const dirent* entry = ::readdir(handle.get())) {
    std::string name(entry->d_name);
    if (name == "." || name == "..") continue;
    listing.ByLowerName[AnsiLowerCase(name)].push_back(std::move(name));
  }
  // Sorting fixes the order in which MatchComponent tries names that differ only in case.
  for (auto& [lower, names] : listing.ByLowerName) std::sort(names.begin(), names.end());
  // Clearing the whole cache bounds its size, but it invalidates every TListing pointer handed out
  // earlier.
  if (FListings.size() >= MaxListings) FListings.clear();
  TListing& stored = FListings[dir];
  stored = std::move(listing);
  return &stored;
}

}  // namespace grendix
