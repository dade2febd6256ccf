/*
 * Builds a machine that stands for every login account of this computer, with one host machine per
 * login. The running user's login uses the caller's folders; every other login gets folders
 * derived from its home. Folder searches run each user's search in turn and merge the hits by
 * path. Known and protected folder lists are joined and de-duplicated. FUsers and FProfiles are
 * filled in the same order, so a profile index picks the matching user.
 */
#include "app/EveryUserMachine.h"

#include "app/UserSystemFolders.h"

#include "browsers/BrowserPlaces.h"

#include <pwd.h>
#include <sys/stat.h>
#include <algorithm>
#include <vector>

namespace grendix {
namespace {

// Finds the account name that owns HOME's folder by looking up the folder's user id; the result is
// empty when the folder or its owner cannot be read.
std::string OwnerName(const std::string& home) {
  struct stat info {};
  if (::stat(home.c_str(), &info) != 0) return std::string();
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(info.st_uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return std::string();
  return found->pw_name ? std::string(found->pw_name) : std::string();
}

// Every user's search, one after the other; a folder is listed once, with every user who leads
// to it.
class TEveryUserSearch : public TFolderSearch {
 public:
  TEveryUserSearch(std::vector<std::unique_ptr<TFolderSearch>> searches,
                   std::vector<std::string> names)
      : FSearches(std::move(searches)), FNames(std::move(names)) {}

  // Hits are merged by exact path. The first user to reach a path creates the hit with that user's
  // name, and later users are appended to its Profiles, so when users A and B both find /x, the
  // hit lists A then B.
  std::vector<TFolderHit> Find(const std::string& pathTemplate, std::string& shown) override {
    std::vector<TFolderHit> hits;
    for (size_t user = 0; user < FSearches.size(); ++user) {
      std::string userShown;
      for (TFolderHit& hit : FSearches[user]->Find(pathTemplate, userShown)) {
        auto same = std::find_if(hits.begin(), hits.end(),
                                 [&](const TFolderHit& h) { return h.Path == hit.Path; });
        if (same == hits.end()) {
          hit.Profiles = {FNames[user]};
          hits.push_back(std::move(hit));
        } else {
          same->Profiles.push_back(FNames[user]);
        }
      }
      // Only the first user's shown text is passed back.
      if (user == 0) shown = userShown;
    }
    return hits;
  }

 private:
  std::vector<std::unique_ptr<TFolderSearch>> FSearches;
  std::vector<std::string> FNames;
};

// Returns the folders sorted with duplicates removed; the input order is lost.
std::vector<std::string> Union(std::vector<std::string> folders) {
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  return folders;
}

}  // namespace

std::vector<TLogin> LoginAccounts(const std::string& passwdFile, const std::string& shellsFile) {
  std::vector<TLogin> logins;
  for (const std::string& home : LoginHomes(passwdFile, shellsFile))
    logins.push_back({OwnerName(home), home});
  return logins;
}

TEveryUserMachine::TEveryUserMachine(const std::vector<TLogin>& logins,
                                     const std::string& runningHome, SystemFolders& hostFolders,
                                     std::string driveRoot)
    : FDriveRoot(std::move(driveRoot)) {
  for (const TLogin& login : logins) {
    SystemFolders* folders = &hostFolders;
    // A login whose home is the running home uses HOSTFOLDERS. Every other login gets folders made
    // from its home and owned by FOwnFolders, which must keep them alive as long as FUsers refers
    // to them.
    if (login.Home != runningHome) {
      FOwnFolders.push_back(
          std::make_unique<TUserSystemFolders>(login.Home, login.Name, hostFolders));
      folders = FOwnFolders.back().get();
    }
    FUsers.push_back(std::make_unique<THostMachine>(*folders, *folders, FDriveRoot));
    FProfiles.push_back({login.Name, std::string(), login.Home, login.Home});
  }
}

TEveryUserMachine::~TEveryUserMachine() = default;

std::unique_ptr<SystemFolders> TEveryUserMachine::Folders(size_t profile,
                                                          TRegistryBits view) const {
  // PROFILE picks that user's own host machine, whose profile 0 is asked for; at() throws
  // std::out_of_range for a PROFILE past the last login.
  return FUsers.at(profile)->Folders(0, view);
}

// Paths are resolved through the first login's machine only; with no logins, nothing resolves.
std::optional<std::string> TEveryUserMachine::Resolve(const std::string& windowsPath) const {
  if (FUsers.empty()) return std::nullopt;
  return FUsers.front()->Resolve(windowsPath);
}

std::unique_ptr<TFolderSearch> TEveryUserMachine::NewFolderSearch() {
  std::vector<std::unique_ptr<TFolderSearch>> searches;
  std::vector<std::string> names;
  for (size_t user = 0; user < FUsers.size(); ++user) {
    searches.push_back(FUsers[user]->NewFolderSearch());
    names.push_back(FProfiles[user].Name);
  }
  return std::make_unique<TEveryUserSearch>(std::move(searches), std::move(names));
}

std::vector<std::string> TEveryUserMachine::KnownFolders() {
  std::vector<std::string> known;
  for (auto& user : FUsers)
    for (std::string& folder : user->KnownFolders()) known.push_back(std::move(folder));
  return Union(std::move(known));
}

// A folder one user's token stands for is protected for every user: a profile is never taken as
// part of another's object.
std::vector<std::string> TEveryUserMachine::ProtectedFolders() {
  std::vector<std::string> folders;
  for (auto& user : FUsers)
    for (std::string& folder : user->ProtectedFolders()) folders.push_back(std::move(folder));
  for (const TMachineProfile& profile : FProfiles) folders.push_back(profile.LinuxFolder);
  return Union(std::move(folders));
}

}  // namespace grendix
