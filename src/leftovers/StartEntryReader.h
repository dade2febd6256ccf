#pragma once
// Every start entry of a machine, read offline: on a Windows installation or a Wine prefix the
// Run keys (with their StartupApproved twins), uninstall entries, scheduled tasks (their XML and
// TaskCache keys), services and shortcuts; on the host the XDG autostart files, each profile's
// in the startup folder the machine gives that profile. A file that cannot be read is one
// warning line; every reader is bounded in size, depth and count.

#include "leftovers/StartEntry.h"
#include "targets/Machine.h"

#include <memory>
#include <string>
#include <vector>

namespace grendix {

// Where the host's machine-wide autostart files are looked for. A user's own are never taken
// from here: the process's environment is the running user's, not every profile's.
struct TAutostartPlaces {
  std::vector<std::string> MachineFolders;  // /etc/xdg/autostart and $XDG_CONFIG_DIRS'
  static TAutostartPlaces FromEnvironment();
};

class TStartEntryReader {
 public:
  // MACHINE must outlive the reader. Its registry files are opened here, once.
  explicit TStartEntryReader(TMachine& machine,
                             TAutostartPlaces places = TAutostartPlaces::FromEnvironment());
  ~TStartEntryReader();
  TStartEntryReader(const TStartEntryReader&) = delete;
  TStartEntryReader& operator=(const TStartEntryReader&) = delete;

  // The machine's own entries: its registry, tasks, services, common shortcuts, the host's
  // machine-wide autostart files.
  std::vector<TStartEntry> MachineEntries(std::vector<std::string>& warnings);
  // The entries of profile PROFILE (of MACHINE.Profiles()): its registry and shortcuts, on the
  // host the autostart files of the startup folder the machine gives that profile. A folder
  // already read for the machine or another profile is not read again.
  std::vector<TStartEntry> ProfileEntries(size_t profile, std::vector<std::string>& warnings);

  // Files that start programs, at most this many are read per machine.
  static constexpr size_t MaxFiles = 20000;
  // Folders below a tasks or shortcuts folder deeper than this are not entered.
  static constexpr int MaxDepth = 16;

 private:
  struct TSource;

  void ReadRun(const TSource& source, const std::string& owner, size_t profile,
               std::vector<TStartEntry>& entries);
  void ReadUninstall(const TSource& source, const std::string& owner, size_t profile,
                     std::vector<TStartEntry>& entries);
  void ReadServices(std::vector<TStartEntry>& entries);
  void ReadTasks(std::vector<TStartEntry>& entries, std::vector<std::string>& warnings);
  void ReadShortcuts(const std::string& windowsFolder, const std::string& label,
                     const std::string& owner, size_t profile, const TSource* approved,
                     std::vector<TStartEntry>& entries, std::vector<std::string>& warnings);
  // The .desktop files in FOLDER, opened through descriptors and never through a link; those of
  // PROFILE (null: the machine's) go with it, and a link may not lead its folder out of its home.
  void ReadAutostart(const std::string& folder, const TMachineProfile* profile,
                     std::vector<TStartEntry>& entries, std::vector<std::string>& warnings);
  std::vector<std::string> Expanded(const std::vector<std::string>& paths, size_t profile,
                                    TRegistryBits view) const;
  // The regular file PATH inside the machine, canonical; else warns once and gives nothing.
  std::optional<std::string> Usable(const std::optional<std::string>& path, const std::string& what,
                                    std::vector<std::string>& warnings);

  TMachine& FMachine;
  TAutostartPlaces FPlaces;
  std::string FRealRoot;
  std::unique_ptr<TSource> FSoftware, FSystem, FWineUser;
  std::vector<std::unique_ptr<TSource>> FUsers;  // per profile on an installation
  std::vector<std::string> FOpenWarnings;
  std::vector<std::string> FAutostartFolders;  // canonical, each read once
  size_t FFilesRead = 0;
};

}  // namespace grendix
