/*
 * Takes one key or value out of a registry, either a Windows hive file or a Wine .reg text file,
 * and tells whether a Wine registry file may be in use. HiveWithout refuses a hive whose two
 * sequence numbers differ, copies the bytes into an anonymous memory file, has libhivex edit and
 * commit that copy through EditHiveFile, and returns the changed bytes. WineRegistryWithout
 * rewrites the text line by line, dropping a key's sections with those of its subkeys, or one
 * value with its continuation lines. WineserverInUse and RegistryFileBusy probe the wineserver
 * lock files. Failures are thrown as EGrendixError, while busy states are returned as text.
 */
#include "targets/RegistryEdit.h"

#include "core/AnsiText.h"
#include "core/AtomicFile.h"
#include "core/Errors.h"
#include "core/Path.h"
#include "core/ReadFile.h"
#include "core/UniqueFd.h"
#include "targets/WindowsPath.h"
#include "targets/WineRegistry.h"

#include <fcntl.h>
#include <hivex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace grendix {
namespace {

struct TFree {
  void operator()(void* p) const { std::free(p); }
};

struct THiveClose {
  void operator()(hive_h* hive) const { hivex_close(hive); }
};

// KEY's components in lower case, joined by single backslashes: how two spellings of one key
// compare.
std::string KeyId(std::string_view key) {
  std::string id;
  // Example: "Software\Foo" and "SOFTWARE\foo" both give "software\foo".
  for (const std::string& part : SplitKeyPath(key)) id += (id.empty() ? "" : "\\") + part;
  return AnsiLowerCase(id);
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

std::string Hex(unsigned long long number) {
  char text[32];
  // Lower-case hexadecimal without a prefix; for example, 2049 gives "801".
  std::snprintf(text, sizeof text, "%llx", number);
  return text;
}

}  // namespace

std::string EntryText(const TRegistryEntry& entry) {
  // An entry without a Name stands for the whole key, and an empty Name is the key's default
  // value. Example: Name "Run" in key "Software\X" gives "value Run of Software\X".
  if (!entry.Name) return "key " + entry.Key;
  return "value " + (entry.Name->empty() ? std::string("(default)") : *entry.Name) + " of " +
         entry.Key;
}

THiveSequence HiveSequence(std::string_view hive) {
  // Needs the 12-byte header that starts with "regf". The sequence numbers are little-endian
  // 32-bit words at offsets 4 and 8, assembled byte by byte, so host byte order and alignment do
  // not matter.
  if (hive.size() < 12 || hive.substr(0, 4) != "regf") throw EGrendixError("not a registry hive");
  auto number = [&](size_t at) {
    const auto byte = [&](size_t i) { return uint32_t{static_cast<unsigned char>(hive[at + i])}; };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  };
  return {number(4), number(8)};
}

THiveSequence ReadHiveSequence(const std::string& path) {
  TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  char block[12];
  // Only the first 12 bytes are read, and a short read counts as unreadable.
  if (!fd.Valid() || ::pread(fd.Get(), block, sizeof block, 0) != sizeof block)
    throw EGrendixError("Cannot read the registry hive " + path + ": " + std::strerror(errno));
  try {
    return HiveSequence(std::string_view(block, sizeof block));
  } catch (const EGrendixError&) {
    // The inner message is replaced by one that names the file.
    throw EGrendixError("Not a registry hive: " + path);
  }
}

namespace {

// libhivex opens and commits by name: it is handed the memory file's descriptor path, which
// reaches that file and nothing a name could be made to lead to.
void EditHiveFile(int fd, const TRegistryEntry& entry) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  // Opened for writing so that hivex_commit can write the changes back into the memory file.
  std::unique_ptr<hive_h, THiveClose> hive(hivex_open(path.c_str(), HIVEX_OPEN_WRITE));
  if (!hive)
    throw EGrendixError(std::string("Cannot open the registry hive: ") + std::strerror(errno));
  hive_node_h node = hivex_root(hive.get());
  const std::vector<std::string> parts = SplitKeyPath(entry.Key);
  for (const std::string& part : parts) {
    // The walk goes from the root one child at a time; a missing component leaves node at 0 and
    // stops the walk.
    node = node ? hivex_node_get_child(hive.get(), node, part.c_str()) : 0;
    if (!node) break;
  }
  if (!node) throw EGrendixError("The " + EntryText({entry.Key, {}}) + " is no longer there");
  if (!entry.Name) {
    // An empty key path means the root node itself.
    if (parts.empty()) throw EGrendixError("The root of a hive is never removed");
    // hivex_node_delete_child removes the node together with everything below it.
    if (hivex_node_delete_child(hive.get(), node) != 0)
      throw EGrendixError("Cannot remove the " + EntryText(entry) + ": " + std::strerror(errno));
  } else {
    // libhivex has no call that removes one value: the key gets every other value again.
    std::unique_ptr<hive_value_h, TFree> values(hivex_node_values(hive.get(), node));
    if (!values)
      throw EGrendixError("Cannot read the values of " + entry.Key + ": " + std::strerror(errno));
    std::vector<std::unique_ptr<char, TFree>> names, data;
    std::vector<hive_set_value> kept;
    bool found = false;
    const std::string wanted = AnsiLowerCase(*entry.Name);
    for (const hive_value_h* value = values.get(); *value; ++value) {
      std::unique_ptr<char, TFree> name(hivex_value_key(hive.get(), *value));
      if (!name)
        throw EGrendixError("Cannot read a value of " + entry.Key + ": " + std::strerror(errno));
      // Names are compared without regard to case, and only the first match is dropped; a second
      // value with the same name is kept.
      if (!found && AnsiLowerCase(name.get()) == wanted) {
        found = true;
        continue;
      }
      hive_type type{};
      size_t length = 0;
      std::unique_ptr<char, TFree> bytes(hivex_value_value(hive.get(), *value, &type, &length));
      if (!bytes)
        throw EGrendixError("Cannot read the value " + std::string(name.get()) + " of " +
                            entry.Key + ": " + std::strerror(errno));
      // kept holds raw pointers into the name and data buffers. The names and data vectors own
      // those buffers, and moving a unique_ptr leaves its buffer in place, so the pointers stay
      // valid up to hivex_node_set_values.
      kept.push_back({name.get(), type, length, bytes.get()});
      names.push_back(std::move(name));
      data.push_back(std::move(bytes));
    }
    if (!found) throw EGrendixError("The " + EntryText(entry) + " is no longer there");
    // The key's values are replaced with every kept value.
    if (hivex_node_set_values(hive.get(), node, kept.size(), kept.data(), 0) != 0)
      throw EGrendixError("Cannot remove the " + EntryText(entry) + ": " + std::strerror(errno));
  }
  // With a null name, the commit writes back to the file libhivex opened, which here is the memory
  // file.
  if (hivex_commit(hive.get(), nullptr, 0) != 0)
    throw EGrendixError(std::string("Cannot write the registry hive: ") + std::strerror(errno));
}

}  // namespace

std::string HiveWithout(const std::string& hive, const TRegistryEntry& entry) {
  const THiveSequence sequence = HiveSequence(hive);
  // The check runs before any copy is made, so a hive in this state is never edited.
  if (sequence.Primary != sequence.Secondary)
    throw EGrendixError(
        "the registry hive was not shut down cleanly: its sequence numbers differ (" +
        std::to_string(sequence.Primary) + " and " + std::to_string(sequence.Secondary) +
        ") and its transaction logs may hold changes not yet in it; start that Windows and shut "
        "it down fully, then clean again");
  // A file of the process's own, in no folder: no other user can put anything in its way.
  const TUniqueFd fd(::memfd_create("grendix-hive", MFD_CLOEXEC));
  if (!fd.Valid()) throw EGrendixError(SystemErrorText("cannot make a copy of the hive", errno));
  // The hive's bytes go into the memory file, and EditHiveFile then changes that file in place.
  if (!WriteAll(fd.Get(), hive))
    throw EGrendixError(SystemErrorText("cannot make a copy of the hive", errno));
  EditHiveFile(fd.Get(), entry);
  // Setting a key's values again may add a few blocks at the end.
  return ReadFromStart(fd.Get(), "the changed hive", hive.size() + (size_t{16} << 20));
}

std::string WineRegistryWithout(std::string_view text, const TRegistryEntry& entry) {
  if (!text.starts_with("WINE REGISTRY Version 2")) throw EGrendixError("Not a Wine registry file");
  const std::string target = KeyId(entry.Key);
  // A key whose components give an empty id stands for the file's root.
  if (target.empty()) throw EGrendixError("The root of a registry file is never removed");
  const std::string wantedName = entry.Name ? AnsiLowerCase(*entry.Name) : std::string();
  std::string result;
  result.reserve(text.size());
  bool inTarget = false;    // the lines belong to the key ENTRY names (or one below it)
  bool continuing = false;  // the line goes on with a value's data
  bool dropping = false;    // the value being continued is the one taken out
  size_t removed = 0;
  // Each line keeps its newline, and the last line may have none.
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string_view line(text.data() + pos, end - pos);
    pos = end;
    const std::string_view content = TrimLeft(TrimRight(line));
    // A continuation line belongs to the value before it, so it is copied or dropped together with
    // that value; the value goes on for as long as its lines end in a backslash.
    if (continuing) {
      continuing = !content.empty() && content.back() == '\\';
      if (!dropping) result += line;
      continue;
    }
    dropping = false;
    if (!content.empty() && content.front() == '[') {
      std::string_view rest = content.substr(1);
      std::string key;
      inTarget = false;
      // A header whose key ReadWineQuoted cannot read leaves inTarget false. When a key is
      // removed, the sections of keys whose id starts with the target followed by a backslash also
      // match; when a value is removed, only the key's own section matches.
      if (ReadWineQuoted(rest, ']', key)) {
        const std::string id = KeyId(key);
        inTarget = id == target || (!entry.Name && id.starts_with(target + "\\"));
      }
      if (inTarget && !entry.Name) {
        // removed counts the dropped section headers, or the dropped value lines.
        ++removed;
        continue;
      }
      result += line;
      continue;
    }
    // When a key is removed, every line of its section is omitted until the next header.
    if (inTarget && !entry.Name) continue;  // the key's own lines go with it
    if (inTarget && !content.empty() && (content.front() == '"' || content.front() == '@')) {
      std::string name;
      std::string_view rest = content.substr(1);
      // For '@' the name stays empty, so it matches only an entry whose Name is empty, the default
      // value. rest is reset to just after the '@' so that the "=" test sees what follows it; for
      // example, @="x" is dropped when the default value is the target.
      bool named = content.front() == '@' || ReadWineQuoted(rest, '"', name);
      if (content.front() == '@') rest = content.substr(1);
      if (named && TrimLeft(rest).starts_with("=") && AnsiLowerCase(name) == wantedName) {
        ++removed;
        dropping = true;
      }
    }
    // Lines that begin with ';' or '#' never start a continuation, even when they end in a
    // backslash.
    continuing = !content.empty() && content.front() != ';' && content.front() != '#' &&
                 content.back() == '\\';
    if (!dropping) result += line;
  }
  // When nothing matched, an error is thrown instead of returning the text unchanged.
  if (removed == 0) throw EGrendixError("The " + EntryText(entry) + " is no longer in the file");
  return result;
}

std::optional<std::string> WineserverInUse(const std::string& prefix) {
  struct stat info {};
  if (::stat(prefix.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return "cannot tell whether a wineserver runs for " + prefix + ": " + std::strerror(errno);
  // The server folder name comes from the prefix's device and inode in hexadecimal. For example,
  // device 0x801 and inode 0x1a2b give "server-801-1a2b", placed under /tmp/.wine-UID with the uid
  // of the prefix's owner.
  const std::string server = "server-" + Hex(static_cast<unsigned long long>(info.st_dev)) + "-" +
                             Hex(static_cast<unsigned long long>(info.st_ino));
  std::vector<std::string> folders = {"/tmp/.wine-" + std::to_string(info.st_uid) + "/" + server};
  try {
    // The prefix's wineserver file may name a further folder under /tmp; at most 256 bytes of it
    // are read.
    std::string name(TrimRight(ReadFile(prefix + "/wineserver", 256)));
    // Only a name that starts with "wine-" and has at most 64 letters, digits, '-' or '_' is used,
    // so it can hold no slash or dot.
    bool plain = name.starts_with("wine-") && name.size() <= 64 &&
                 name.find_first_not_of(
                     "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                     "0123456789-_") == std::string::npos;
    if (plain) folders.push_back("/tmp/" + name + "/" + server);
  } catch (const EGrendixError&) {
    // No such file: the server folder is the standard one alone.
  }
  for (const std::string& folder : folders) {
    const std::string lock = folder + "/lock";
    TUniqueFd fd(::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid()) {
      // A missing lock file or folder means no server in that folder; any other failure to open
      // returns a message saying the state cannot be told.
      if (errno == ENOENT || errno == ENOTDIR) continue;
      return "cannot tell whether a wineserver runs for " + prefix + " (" + lock +
             "): " + std::strerror(errno);
    }
    struct flock probe {};
    // The zeroed l_start and l_len make the probe cover the whole file, and F_GETLK reports
    // F_UNLCK only when no process holds a conflicting lock.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd.Get(), F_GETLK, &probe) != 0)
      return "cannot tell whether a wineserver runs for " + prefix + " (" + lock +
             "): " + std::strerror(errno);
    // Otherwise l_pid names the process that holds the lock.
    if (probe.l_type != F_UNLCK)
      return "a wineserver (process " + std::to_string(probe.l_pid) + ") runs for " + prefix +
             ": close the programs of this prefix first (wineserver -k ends them)";
  }
  // None of the folders has a lock held.
  return std::nullopt;
}

std::optional<std::string> RegistryFileBusy(const std::string& path) {
  const std::filesystem::path file(path);
  const std::string name = file.filename().string();
  // Only Wine's three registry file names, in a folder that holds drive_c, count as busy
  // candidates; every other path is never busy.
  if (name != "system.reg" && name != "user.reg" && name != "userdef.reg") return std::nullopt;
  std::error_code error;
  // The error_code overload does not throw, and an error counts as no drive_c directory.
  if (!std::filesystem::is_directory(file.parent_path() / "drive_c", error)) return std::nullopt;
  return WineserverInUse(file.parent_path().string());
}

}  // namespace grendix
