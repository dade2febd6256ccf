#pragma once
// What a scan looks at: the host, a Windows installation or a Wine prefix, behind one interface.
// A machine gives its profiles and registry views, each profile's folder values, Windows paths
// resolved into it (never outside its root), and the folders a clean may take objects from or
// must never take.

#include "platform/SystemFolders.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace grendix {

enum TMachineKind : unsigned char { mkHost, mkWindows, mkWine };

// A 64-bit Windows has both; a 32-bit program's tokens see the 32-bit one.
enum TRegistryBits : unsigned char { rb32, rb64 };

struct TMachineProfile {
  std::string Name;         // the profile folder's name (the host: the user's login name)
  std::string Sid;          // empty for a profile found by its folder alone, and on the host
  std::string Folder;       // as a Windows path on the machine (the host: its home folder)
  std::string LinuxFolder;  // on this machine, in the case it has on disk
};

// A folder one path template names on the machine.
struct TFolderHit {
  std::string Expanded;               // as the first profile and view that found it expanded it
  std::string Location;               // as the list and the log show it
  std::string Path;                   // on this machine, in the case it has on disk
  std::vector<std::string> Profiles;  // on a target: the profiles whose folders lead to it
};

// One scan's look at the folders: values and listings are taken once, the first time a line
// needs them, so make a new search for every scan.
class TFolderSearch {
 public:
  virtual ~TFolderSearch() = default;
  // The folders PATHTEMPLATE names, in the order the profiles and views found them; SHOWN gets
  // the template as the status bar shows it while it is examined.
  virtual std::vector<TFolderHit> Find(const std::string& pathTemplate, std::string& shown) = 0;
};

class TMachine {
 public:
  virtual ~TMachine() = default;

  virtual TMachineKind Kind() const = 0;
  // The host's drive root, the installation's system drive or the prefix.
  virtual const std::string& Path() const = 0;
  // "Windows installation DIR" or "Wine prefix PREFIX"; empty for the host.
  virtual std::string Description() const = 0;
  // What the log should say about the machine: fallbacks taken and values not followed, each once.
  virtual const std::vector<std::string>& Warnings() const = 0;
  virtual bool Is64Bit() const = 0;

  virtual const std::vector<TMachineProfile>& Profiles() const = 0;
  // The 32-bit view first, then on a 64-bit target the 64-bit one.
  virtual std::vector<TRegistryBits> Views() const = 0;
  // The folder values of PROFILE as a program of VIEW sees them; the machine must outlive them.
  virtual std::unique_ptr<SystemFolders> Folders(size_t profile, TRegistryBits view) const = 0;
  // Where WINDOWSPATH is on this machine, in the case it has on disk; nullopt when it is no
  // folder there or lies outside the machine.
  virtual std::optional<std::string> Resolve(const std::string& windowsPath) const = 0;

  virtual std::unique_ptr<TFolderSearch> NewFolderSearch() = 0;

  // The folders the path-template tokens stand for, for every profile and view, that exist:
  // objects may be taken only from strictly inside one of them. Never the drive root.
  virtual std::vector<std::string> KnownFolders() = 0;
  // Folders never taken, whole or as part of something bigger.
  virtual std::vector<std::string> ProtectedFolders() = 0;
};

}  // namespace grendix
