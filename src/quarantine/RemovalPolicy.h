#pragma once
// The one rule every removal and every restore passes: what may be taken from where, judged on
// the canonical path, resolved once, here.

#include "core/Path.h"
#include "fs/TreeWalk.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace grendix {

struct TRemovalCheck {
  bool Allowed = false;
  std::string Canonical;  // where the object stands: canonical parent plus its own name
  std::string Reason;     // why not, when not Allowed
  // The canonical parent as it was checked; a move goes through this folder or not at all.
  std::optional<TFolderIdentity> Parent;
};

class TRemovalPolicy {
 public:
  // KNOWNFOLDERS: the folders the machine's path-template tokens stand for; PROTECTEDFOLDERS:
  // folders never taken whole or as part of something bigger. Both are Linux paths, made
  // canonical once, here. "/", the settings folder and every ancestor of it, and the
  // quarantine folders are always protected; "/" is never a known folder.
  // SETTINGSFILEFOLDERS: the folders whose files a clean may change (see CheckChange).
  TRemovalPolicy(std::vector<std::string> knownFolders, std::vector<std::string> protectedFolders,
                 std::string settingsFolder, std::vector<std::string> settingsFileFolders = {});

  // The object at LINUXPATH (absolute; the object itself is judged as it stands, a link as the
  // link): allowed when its canonical path lies STRICTLY inside a known folder and neither is
  // nor contains a protected folder. The object need not exist (a restore judges the place it
  // goes back to), its parent must. Never throws for one object's trouble.
  TRemovalCheck Check(const std::string& linuxPath) const;

  // The file at LINUXPATH (absolute) as a change of its content, or the restore of its old
  // content, sees it: allowed when its canonical path lies strictly inside one of the folders
  // whose files a clean may change (a browser's user-data folder, a policy folder, a target's
  // registry files) and outside the quarantine. A settings file reached through a link out of
  // those folders, or named by a user's own file (a profile path), is refused. Never throws.
  TRemovalCheck CheckChange(const std::string& linuxPath) const;

  const std::vector<std::string>& KnownFolders() const { return FKnown; }
  const std::vector<std::string>& ProtectedFolders() const { return FProtected; }
  const std::string& SettingsFolder() const { return FSettings; }

 private:
  // LINUXPATH judged by REFUSAL, which gives why its canonical path may not be touched, if so.
  TRemovalCheck Judged(
      const std::string& linuxPath,
      const std::function<std::optional<std::string>(const std::string& canonical)>& refusal) const;

  std::vector<std::string> FKnown;
  std::vector<std::string> FProtected;
  std::vector<std::string> FSettingsFileFolders;
  std::string FSettings;
  std::string FQuarantine;
};

}  // namespace grendix
