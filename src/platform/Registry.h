#pragma once
// The per-user registry on Linux: one store file (see RegistryFile.h), read afresh by every call
// and written atomically by every change, so that two running copies of the program see each
// other's values. The machine root holds only the well-known values below, which the registry
// answers itself and which cannot be changed:
//   HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion "ProgramFilesDir" = /opt,
//                                                  "CommonFilesDir"  = /usr/share
//   HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders
//                                                  "Local AppData"   = $XDG_DATA_HOME
// Key and value names ignore case and keep the case they were created with. A store file that
// cannot be read or understood counts as "the key cannot be opened" for every user key and is
// never written over.

#include "platform/RegistryFile.h"
#include "platform/RegistryValue.h"
#include "platform/SystemFolders.h"

#include <functional>
#include <optional>
#include <string>

namespace grendix {

// The registry look-up that path templates use (THostSystemFolders takes one).
using TRegistryReader =
    std::function<std::string(TRegistryRoot, const std::string& key, const std::string& valueName)>;

class TRegistry {
 public:
  explicit TRegistry(std::string storePath = DefaultStorePath());

  // $XDG_CONFIG_HOME/Morvath/registry.reg
  static std::string DefaultStorePath();
  const std::string& StorePath() const { return FStorePath; }

  // Whether ROOT\KEY can be opened. With CREATE, a missing user key is created with every
  // missing level above it; false when that cannot be stored. Machine keys are never created.
  bool OpenKey(TRegistryRoot root, const std::string& key, bool create);

  // The value NAME of ROOT\KEY; nullopt when the key cannot be opened or has no such value.
  std::optional<TRegistryValue> QueryValue(TRegistryRoot root, const std::string& key,
                                           const std::string& name);

  // Stores VALUE in the existing key ROOT\KEY, replacing a value of the same name. False when
  // the key cannot be opened, the value is one the registry answers itself, or the store cannot
  // be written (the old store is then intact).
  bool SetValue(TRegistryRoot root, const std::string& key, const TRegistryValue& value);

  // The text of a REG_SZ or REG_EXPAND_SZ value up to its first NUL; empty text when the key or
  // the value is missing. Throws ERegistryException "Invalid data type for '<name>'" for a value
  // of any other type.
  std::string ReadString(TRegistryRoot root, const std::string& key, const std::string& name);

  // SetValue of a REG_SZ value; throws ERegistryException "Failed to set data for '<name>'"
  // when it fails.
  void WriteString(TRegistryRoot root, const std::string& key, const std::string& name,
                   const std::string& text);

  // The reader for path templates: ReadString of this store, except that every failure of a
  // "CommonFilesDir" look-up gives empty text; other look-ups ("ProgramFilesDir",
  // "Local AppData") pass a wrong-type error out to the caller. The reader keeps its own copy
  // of this registry.
  TRegistryReader StringReader() const;

 private:
  // The store's keys; an empty store when there is no file; nullopt when it cannot be read or
  // is damaged.
  std::optional<TRegistryKeys> Load() const;
  bool Save(const TRegistryKeys& keys) const;

  std::string FStorePath;
};

}  // namespace grendix
