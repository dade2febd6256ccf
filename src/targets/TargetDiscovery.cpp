/*
 * Lists the scan targets found on this machine: Windows installations among the mount points and
 * Wine prefixes among the usual places below the home folder. DiscoverTargets reads the mountinfo
 * text, and MountPoints turns it into unescaped mount points that are not pseudo filesystems. A
 * mount point counts as an installation only when Windows/System32/config/SOFTWARE under it is a
 * file, and a candidate counts as a prefix only with system.reg and drive_c. One set of real
 * paths, shared by both kinds, lists each target once. Describe opens each target to name its
 * profiles.
 */
#include "targets/TargetDiscovery.h"

#include "core/Errors.h"
#include "targets/WindowsPath.h"

#include <pwd.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

namespace grendix {
namespace {

// Filesystems that are never a disk with an installation on it; autofs would mount on access.
const std::set<std::string> PseudoFilesystems = {
    "proc",    "sysfs",   "devtmpfs",    "devpts",   "cgroup",     "cgroup2",   "securityfs",
    "debugfs", "tracefs", "pstore",      "bpf",      "mqueue",     "hugetlbfs", "configfs",
    "fusectl", "autofs",  "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",      "selinuxfs"};

// Undoes mountinfo's three-digit octal escapes. For example, "\040" gives 0*64 + 4*8 + 0 = 32, a
// space. The first digit is limited to 0-3 so that the value fits a byte, at most 0377 = 255. A
// backslash without three such digits after it is copied unchanged.
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<std::string> Subfolders(const std::string& dir) {
  std::vector<std::string> paths;
  for (const std::string& name : FolderNames(dir)) paths.push_back(dir + "/" + name);
  return paths;
}

// Each name is looked up with FindEntry in the entry the previous step found. A missing step gives
// false, and so does a SOFTWARE that is not a file.
bool HoldsWindows(const std::string& root) {
  std::string current = root;
  for (const char* part : {"Windows", "System32", "config", "SOFTWARE"}) {
    std::optional<std::string> next = FindEntry(current, part);
    if (!next) return false;
    current = *next;
  }
  return IsLinuxFile(current);
}

bool IsWinePrefix(const std::string& path) {
  return IsLinuxFile(path + "/system.reg") && IsLinuxFolder(path + "/drive_c");
}

// These are only places to try, unchecked; DiscoverTargets keeps those that IsWinePrefix accepts.
// The order is $WINEPREFIX, ~/.wine, then the prefixes, Steam and Bottles folders. An empty Home
// leaves only $WINEPREFIX.
std::vector<std::string> WineCandidates(const TDiscoveryPlaces& places) {
  std::vector<std::string> candidates;
  if (!places.WinePrefix.empty()) candidates.push_back(places.WinePrefix);
  if (places.Home.empty()) return candidates;
  const std::string& home = places.Home;
  candidates.push_back(home + "/.wine");
  for (const std::string& prefix : Subfolders(home + "/.local/share/wineprefixes"))
    candidates.push_back(prefix);
  for (const char* steam : {"/.steam/steam", "/.local/share/Steam"})
    for (const std::string& game : Subfolders(home + steam + "/steamapps/compatdata"))
      candidates.push_back(game + "/pfx");
  for (const char* bottles :
       {"/.local/share/bottles/bottles", "/.var/app/com.usebottles.bottles/data/bottles/bottles"})
    for (const std::string& bottle : Subfolders(home + bottles)) candidates.push_back(bottle);
  return candidates;
}

TFoundTarget Describe(TMachineKind kind, const std::string& path) {
  TFoundTarget found{kind, path, {}};
  try {
    std::unique_ptr<TTarget> target =
        kind == mkWindows ? TTarget::OpenWindows(path) : TTarget::OpenWine(path);
    for (const TMachineProfile& profile : target->Profiles()) found.Users.push_back(profile.Name);
  } catch (const EGrendixError&) {
    // Listed without users: opening it for a scan will say what is wrong.
  }
  return found;
}

}  // namespace

TDiscoveryPlaces TDiscoveryPlaces::FromEnvironment() {
  TDiscoveryPlaces places;
  const char* home = std::getenv("HOME");
  // An unset or empty $HOME falls back to the password entry of the real user ID.
  if (home && *home) {
    places.Home = home;
  } else if (const passwd* entry = ::getpwuid(::getuid())) {
    if (entry->pw_dir) places.Home = entry->pw_dir;
  }
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix) places.WinePrefix = prefix;
  return places;
}

std::vector<std::string> MountPoints(const std::string& mountInfoText) {
  std::vector<std::string> points;
  std::istringstream lines(mountInfoText);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    // The fifth field (index 4) is the mount point; the field after the "-" separator is the
    // filesystem type.
    std::vector<std::string> parts{std::istream_iterator<std::string>(fields),
                                   std::istream_iterator<std::string>()};
    auto separator = std::find(parts.begin(), parts.end(), "-");
    // Skips lines with fewer than five fields, no separator, or nothing after it.
    if (parts.size() < 5 || separator == parts.end() || separator + 1 == parts.end()) continue;
    if (PseudoFilesystems.count(*(separator + 1))) continue;
    points.push_back(Unescape(parts[4]));
  }
  return points;
}

std::vector<TFoundTarget> DiscoverTargets(const TDiscoveryPlaces& places) {
  std::vector<TFoundTarget> found;
  std::set<std::string> seen;
  // An unreadable mountinfo gives empty text, and so no installations; the Wine prefixes are still
  // searched.
  std::ifstream mountInfo(places.MountInfo, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(mountInfo), std::istreambuf_iterator<char>()};
  for (const std::string& point : MountPoints(text)) {
    if (!HoldsWindows(point)) continue;
    // The set holds real paths while Describe gets the path as found. A prefix that resolves to an
    // installation already listed is therefore skipped.
    if (seen.insert(RealPath(point)).second) found.push_back(Describe(mkWindows, point));
  }
  for (const std::string& candidate : WineCandidates(places)) {
    if (!IsWinePrefix(candidate)) continue;
    if (seen.insert(RealPath(candidate)).second) found.push_back(Describe(mkWine, candidate));
  }
  return found;
}

std::string FoundTargetLine(const TFoundTarget& target) {
  std::string line =
      (target.Kind == mkWindows ? "Windows installation " : "Wine prefix ") + target.Path;
  if (target.Users.empty()) return line + " (no users found)";
  line += " (users: ";
  for (size_t i = 0; i < target.Users.size(); ++i) line += (i ? ", " : "") + target.Users[i];
  return line + ")";
}

}  // namespace grendix
