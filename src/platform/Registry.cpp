/*
 * Implements the per-user registry over one store file. Every call that reaches the store loads
 * and parses it afresh, and every change rewrites the whole store through Save. Well-known values
 * are answered from the host folders before the store is read, and a well-known key, or any level
 * above one, always counts as present. Keys live in a map indexed by the lower-case full path,
 * root name included, while each entry keeps the original spelling. StringReader wraps ReadString
 * as the reader that THostSystemFolders uses.
 */
#include "platform/Registry.h"

#include "core/AnsiText.h"
#include "core/AtomicFile.h"
#include "core/Errors.h"
#include "core/ReadFile.h"
#include "platform/HostSystemFolders.h"
#include "platform/TemplateValues.h"

#include <cerrno>
#include <filesystem>

namespace grendix {
namespace {

// The store holds the program's few settings; this is far more than it ever needs.
constexpr size_t MaxStoreBytes = size_t{16} << 20;

const char* RootName(TRegistryRoot root) {
  return root == rrLocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

std::string FullPath(TRegistryRoot root, const std::string& key) {
  return key.empty() ? std::string(RootName(root)) : std::string(RootName(root)) + "\\" + key;
}

// The keys of the well-known values and every level above them exist whatever the store holds.
bool IsWellKnownKey(TRegistryRoot root, const std::string& key) {
  for (const TWellKnownValue& value : WellKnownValues) {
    std::string_view known = value.Key;
    // Accepts KEY when it is a whole-level prefix of a well-known key, ignoring case. For the HKCU
    // key ending in "Explorer\Shell Folders", "Software\Microsoft" matches, "Software\Micro" does
    // not because the next character is not '\', and "" (the root) matches.
    if (value.Root != root || key.size() > known.size() ||
        !SameText(key, known.substr(0, key.size())))
      continue;
    if (key.empty() || key.size() == known.size() || known[key.size()] == '\\') return true;
  }
  return false;
}

// The registry answers the well-known values itself, with this machine's folders.
std::optional<TRegistryValue> HostWellKnownValue(TRegistryRoot root, const std::string& key,
                                                 const std::string& name) {
  const TWellKnownValue* known = FindWellKnownValue(root, key, name);
  if (known == nullptr) return std::nullopt;
  switch (known->Folder) {
    case wkProgramFiles:
      return TRegistryValue{known->Name, REG_SZ, "/opt"};
    case wkCommonFiles:
      return TRegistryValue{known->Name, REG_SZ, "/usr/share"};
    case wkLocalAppData:
      // XdgDataHome is evaluated on each query, so the answer follows the current environment.
      return TRegistryValue{known->Name, REG_SZ, XdgDataHome()};
  }
  return std::nullopt;
}

// Whether LOWERPATH is a key of KEYS or lies above one.
bool KeyExists(const TRegistryKeys& keys, const std::string& lowerPath) {
  if (keys.count(lowerPath)) return true;
  std::string prefix = lowerPath + "\\";
  // Keys are sorted, so the first key at or after PREFIX tells whether any key lies below. The
  // trailing "\" keeps "a" from matching "ab": "hkey_current_user\a\b" makes "hkey_current_user\a"
  // exist, but "hkey_current_user\ab" does not.
  auto it = keys.lower_bound(prefix);
  return it != keys.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

TRegistry::TRegistry(std::string storePath) : FStorePath(std::move(storePath)) {}

std::string TRegistry::DefaultStorePath() {
  return XdgConfigHome() + "/Morvath/registry.reg";
}

std::optional<TRegistryKeys> TRegistry::Load() const {
  std::string text;
  try {
    text = ReadFile(FStorePath, MaxStoreBytes);
  } catch (const EFOpenError& error) {
    // No store yet holds no keys; anything else in its place (a folder, a FIFO) is damage.
    if (error.ErrorCode == ENOENT) return TRegistryKeys{};
    // Any other open failure makes the store unreadable, so callers refuse rather than overwrite
    // it.
    return std::nullopt;
  } catch (const EInOutError&) {
    return std::nullopt;
  }
  // A parse failure also gives nullopt, so a damaged store is never written over.
  return ParseRegistryFile(text);
}

bool TRegistry::Save(const TRegistryKeys& keys) const {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::path(FStorePath).parent_path();
  // create_directories with an error_code reports failure without throwing; only the write that
  // follows decides the result.
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  try {
    WriteFileAtomically(FStorePath, FormatRegistryFile(keys));
    RemoveLeftoverTemporaries(FStorePath);
    return true;
  } catch (const EFCreateError&) {
    return false;
  }
}

bool TRegistry::OpenKey(TRegistryRoot root, const std::string& key, bool create) {
  if (!IsValidKeyPath(key)) return false;
  if (IsWellKnownKey(root, key)) return true;
  // The machine root holds only the well-known keys, so any other machine key neither exists nor
  // can be created.
  if (root == rrLocalMachine) return false;
  auto keys = Load();
  if (!keys) return false;
  if (KeyExists(*keys, AnsiLowerCase(FullPath(root, key)))) return true;
  if (!create) return false;
  // The levels above it exist through it (KeyExists), so it needs the only new section.
  std::string path = FullPath(root, key);
  // The map key is the lower-case path, while the entry keeps the spelling given here.
  keys->emplace(AnsiLowerCase(path), TRegistryKey{path, {}});
  return Save(*keys);
}

std::optional<TRegistryValue> TRegistry::QueryValue(TRegistryRoot root, const std::string& key,
                                                    const std::string& name) {
  if (!IsValidKeyPath(key)) return std::nullopt;
  // Well-known values are answered before the store is read, so a stored value of the same name
  // never shows.
  if (auto known = HostWellKnownValue(root, key, name)) return known;
  if (root == rrLocalMachine) return std::nullopt;
  auto keys = Load();
  if (!keys) return std::nullopt;
  auto it = keys->find(AnsiLowerCase(FullPath(root, key)));
  if (it == keys->end()) return std::nullopt;
  for (const TRegistryValue& value : it->second.Values)
    if (SameText(value.Name, name)) return value;
  return std::nullopt;
}

bool TRegistry::SetValue(TRegistryRoot root, const std::string& key, const TRegistryValue& value) {
  if (!IsValidKeyPath(key) || root == rrLocalMachine) return false;
  // Values the registry answers itself cannot be changed.
  if (HostWellKnownValue(root, key, value.Name)) return false;
  auto keys = Load();
  if (!keys) return false;
  std::string path = FullPath(root, key);
  std::string lower = AnsiLowerCase(path);
  // A well-known key, or a key existing only through a key below it, may have no section yet;
  // try_emplace then adds one with this spelling.
  if (!IsWellKnownKey(root, key) && !KeyExists(*keys, lower)) return false;
  TRegistryKey& entry = keys->try_emplace(lower, TRegistryKey{path, {}}).first->second;
  bool replaced = false;
  for (TRegistryValue& old : entry.Values) {
    if (SameText(old.Name, value.Name)) {
      // The value keeps the name it was created with, as on the platform.
      old.Type = value.Type;
      old.Data = value.Data;
      replaced = true;
      break;
    }
  }
  if (!replaced) entry.Values.push_back(value);
  return Save(*keys);
}

std::string TRegistry::ReadString(TRegistryRoot root, const std::string& key,
                                  const std::string& name) {
  auto value = QueryValue(root, key, name);
  if (!value) return std::string();
  if (value->Type != REG_SZ && value->Type != REG_EXPAND_SZ)
    throw ERegistryException("Invalid data type for '" + name + "'");
  // The text stops at its first NUL, so "abc\0def" reads as "abc"; data without a NUL comes back
  // whole.
  return value->Data.substr(0, value->Data.find('\0'));
}

void TRegistry::WriteString(TRegistryRoot root, const std::string& key, const std::string& name,
                            const std::string& text) {
  if (!SetValue(root, key, TRegistryValue{name, REG_SZ, text}))
    throw ERegistryException("Failed to set data for '" + name + "'");
}

TRegistryReader TRegistry::StringReader() const {
  // The copy holds only the store path, so the reader reads the same file; mutable is needed
  // because ReadString is not const.
  return [registry = *this](TRegistryRoot root, const std::string& key,
                            const std::string& valueName) mutable {
    try {
      return registry.ReadString(root, key, valueName);
    } catch (const ERegistryException&) {
      // For names EmptyOnReadFailure accepts, the error gives empty text; for any other name it is
      // rethrown.
      if (EmptyOnReadFailure(valueName)) return std::string();
      throw;
    }
  };
}

}  // namespace grendix
