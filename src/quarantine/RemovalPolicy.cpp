/*
 * Decides whether a path may be taken, restored to or changed. The constructor makes every
 * configured folder canonical once. Known folders are sorted and deduplicated; settings-file and
 * protected folders are deduplicated in the order given, with "/", the settings folder and its
 * quarantine first among the protected. Check and CheckChange differ only in the refusal they hand
 * to Judged. Judged normalises the path, resolves it, asks that refusal and then records the
 * parent's identity. Any exception becomes a refusal, so callers always get a TRemovalCheck.
 */
#include "quarantine/RemovalPolicy.h"

#include "core/Errors.h"
#include "quarantine/Quarantine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

namespace grendix {
namespace {

// Without repeats, in the order first given: a refusal names the program's own folders first.
void Unique(std::vector<std::string>& folders) {
  std::vector<std::string> seen;
  for (std::string& folder : folders)
    if (std::find(seen.begin(), seen.end(), folder) == seen.end())
      seen.push_back(std::move(folder));
  folders = std::move(seen);
}

// A quarantine at the top of a file system, found by its name wherever it lies.
bool InFileSystemQuarantine(const std::string& canonical) {
  // Matches the name anywhere in the path, not only at the top of a file system, and only for the
  // effective user's folder name.
  return canonical.find("/" + TQuarantine::FileSystemFolderName(::geteuid())) != std::string::npos;
}

TRemovalCheck Refused(std::string canonical, std::string reason) {
  TRemovalCheck check;
  check.Canonical = std::move(canonical);
  check.Reason = std::move(reason);
  return check;
}

// The canonical parent of the checked path as it is now: a move or a change goes through this
// folder or not at all. Gives why it cannot be had.
std::optional<std::string> WithParentIdentity(TRemovalCheck& check) {
  try {
    const std::string& canonical = check.Canonical;
    // The parent is everything before the last "/", but at least "/" itself: "/etc" gives "/"
    // (rfind is 0, raised to 1), and "/a/b/c" gives "/a/b".
    const std::string parent = canonical.substr(0, std::max<size_t>(canonical.rfind('/'), 1));
    // The parent is opened without following links, and the identity of what was opened is kept,
    // so a later move can tell whether it still reaches the same folder.
    check.Parent = IdentityOf(OpenFolderWithoutLinks(parent).Get(), parent);
  } catch (const EGrendixError& error) {
    return error.what();
  }
  return std::nullopt;
}

}  // namespace

TRemovalPolicy::TRemovalPolicy(std::vector<std::string> knownFolders,
                               std::vector<std::string> protectedFolders,
                               std::string settingsFolder,
                               std::vector<std::string> settingsFileFolders)
    : FSettings(CanonicalFolder(WithoutTrailingSlashes(std::move(settingsFolder)))) {
  // Empty and relative entries are skipped, and one that resolves to "/" is dropped.
  for (const std::string& folder : settingsFileFolders)
    if (!folder.empty() && folder[0] == '/')
      if (std::string canonical = CanonicalFolder(folder); canonical != "/")
        FSettingsFileFolders.push_back(std::move(canonical));
  Unique(FSettingsFileFolders);
  for (const std::string& folder : knownFolders) {
    if (folder.empty() || folder[0] != '/') continue;
    if (std::string canonical = CanonicalFolder(folder); canonical != "/")
      FKnown.push_back(canonical);
  }
  // Known folders are sorted, so their given order is not kept, unlike the protected ones.
  std::sort(FKnown.begin(), FKnown.end());
  FKnown.erase(std::unique(FKnown.begin(), FKnown.end()), FKnown.end());
  FQuarantine = CanonicalFolder(TQuarantine::FolderIn(FSettings));
  // The settings folder's ancestors need no entries of their own: each contains it.
  FProtected = {"/", FSettings, FQuarantine};
  for (const std::string& folder : protectedFolders)
    if (!folder.empty() && folder[0] == '/') FProtected.push_back(CanonicalFolder(folder));
  Unique(FProtected);
}

TRemovalCheck TRemovalPolicy::Judged(
    const std::string& linuxPath,
    const std::function<std::optional<std::string>(const std::string& canonical)>& refusal) const {
  try {
    const std::string path = WithoutTrailingSlashes(linuxPath);
    // These checks run on the text alone, before anything is resolved on disk.
    if (path.empty() || path[0] != '/') return Refused(path, "not an absolute path");
    if (path == "/") return Refused(path, "protected folder");
    const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
    if (name == "." || name == "..") return Refused(path, "path ends in . or ..");
    TRemovalCheck check;
    try {
      // Any failure to resolve, such as a missing parent, is reported as "not found".
      check.Canonical = CanonicalObjectPath(path);
    } catch (const EGrendixError&) {
      return Refused(path, "not found");
    }
    std::optional<std::string> reason = refusal(check.Canonical);
    // The parent's identity is looked up only when the refusal allows the path; a failure to get
    // it becomes the refusal.
    if (!reason) reason = WithParentIdentity(check);
    if (reason) return Refused(check.Canonical, *reason);
    check.Allowed = true;
    return check;
  } catch (const std::exception& error) {
    // Any other exception is reported against the path as given, not the canonical one.
    return Refused(linuxPath, error.what());
  }
}

TRemovalCheck TRemovalPolicy::CheckChange(const std::string& linuxPath) const {
  return Judged(linuxPath, [&](const std::string& canonical) -> std::optional<std::string> {
    // The quarantine test comes first, so quarantined bytes under a settings-file folder are still
    // refused.
    if (IsOrInside(canonical, FQuarantine) || InFileSystemQuarantine(canonical))
      return "in the quarantine";
    // Strictly inside: a settings-file folder itself can never be changed as a file.
    if (std::none_of(FSettingsFileFolders.begin(), FSettingsFileFolders.end(),
                     [&](const std::string& folder) { return StrictlyInside(canonical, folder); }))
      return "not a browser, policy or registry file of this machine that a clean may change";
    return std::nullopt;
  });
}

TRemovalCheck TRemovalPolicy::Check(const std::string& linuxPath) const {
  return Judged(linuxPath, [&](const std::string& canonical) -> std::optional<std::string> {
    if (IsOrInside(canonical, FQuarantine) || InFileSystemQuarantine(canonical))
      return canonical == FQuarantine ? "protected folder" : "already in quarantine";
    if (std::find(FProtected.begin(), FProtected.end(), canonical) != FProtected.end())
      return "protected folder";
    // The object is an ancestor of a protected folder, as taking "/a" would when "/a/b" is
    // protected.
    for (const std::string& folder : FProtected)
      if (StrictlyInside(folder, canonical)) return "contains the protected folder " + folder;
    // An object holding a file system's quarantine would take the objects kept there along.
    struct stat st {};
    // lstat finds any entry of that name, a link included, and each one refuses.
    if (::lstat((canonical + "/" + TQuarantine::FileSystemFolderName(::geteuid())).c_str(), &st) ==
        0)
      return "contains a quarantine folder";
    // Strictly inside: a known folder itself is never taken whole.
    if (std::none_of(FKnown.begin(), FKnown.end(),
                     [&](const std::string& known) { return StrictlyInside(canonical, known); }))
      return "not below a known folder";
    return std::nullopt;
  });
}

}  // namespace grendix
