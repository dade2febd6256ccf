#pragma once
// The one way the program changes a registry that lies on disk: a value or a key taken out of an
// offline hive (through libhivex) or out of Wine's text registry. Each gives the new bytes of the
// file from its present bytes, as the quarantine's change of a file asks, and refuses
// (EGrendixError) what it cannot change safely.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace grendix {

// What to take out of one registry file: value NAME of KEY, or KEY with everything below it
// when NAME is unset. KEY counts from the file's own root (a SOFTWARE hive's "Microsoft\...",
// user.reg's "Software\...").
struct TRegistryEntry {
  std::string Key;
  std::optional<std::string> Name;  // "" is the key's default value
};

// "value NAME of KEY" or "key KEY", for messages.
std::string EntryText(const TRegistryEntry& entry);

// The primary and secondary sequence numbers of a hive's base block (offsets 4 and 8): Windows
// raises the first before it writes and the second after, so they differ while a write is
// unfinished or its transaction logs still hold changes.
struct THiveSequence {
  uint32_t Primary = 0;
  uint32_t Secondary = 0;
};

// Throws EGrendixError when PATH cannot be read or is no hive.
THiveSequence ReadHiveSequence(const std::string& path);
// The same for the hive's bytes.
THiveSequence HiveSequence(std::string_view hive);

// The hive HIVE (its bytes) without ENTRY. Refuses a hive whose sequence numbers differ (its
// logs would be replayed over the change, or the change lost), an entry that is not there, the
// hive's root, and whatever libhivex cannot do. libhivex works on a file: a private copy in a
// folder only this process's user can enter, never the hive's own file.
std::string HiveWithout(const std::string& hive, const TRegistryEntry& entry);

// The Wine registry file TEXT (system.reg, user.reg) without ENTRY, every other line kept as it
// was. Refuses a text without the registry header and an entry that is not there.
std::string WineRegistryWithout(std::string_view text, const TRegistryEntry& entry);

// Why the registry files of the Wine prefix PREFIX may not be changed now, or nullopt when they
// may. A running wineserver holds them in memory and writes them back over any change made
// beside it. It keeps a lock on the file "lock" in its socket folder, /tmp/.wine-UID/server-DEV-
// INODE (UID owns the prefix, DEV and INODE are the prefix folder's, in hexadecimal), or, where
// Wine keeps that folder in a private one, /tmp/NAME/server-DEV-INODE with NAME in the prefix's
// own "wineserver" file. A lock held there (asked by F_GETLK, which changes nothing) is a
// running server; a lock file that cannot be asked is refused too.
std::optional<std::string> WineserverInUse(const std::string& prefix);

// Why the file PATH may not be written now: a Wine prefix's registry file (system.reg, user.reg,
// userdef.reg beside a drive_c folder) while its wineserver runs. Nothing for any other file.
std::optional<std::string> RegistryFileBusy(const std::string& path);

}  // namespace grendix
