#include "targets/HiveRegistry.h"

#include "core/AnsiText.h"
#include "core/Errors.h"
#include "core/UniqueFd.h"
#include "core/Utf16.h"
#include "targets/WindowsPath.h"

#include <hivex.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace grendix {
namespace {

struct TFree {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

// libhivex maps a hive it opens only for reading, but reads one opened for writing into memory
// and writes nothing until hivex_commit, which is never called here. Read, a hive cut short
// while it is open cannot end the scan with SIGBUS, and letting it go unmaps nothing: with
// thousands of profiles, each unmapping flushed every processor's address cache.
constexpr int ReadWhole = HIVEX_OPEN_WRITE;

struct THiveRegistry::THive {
  hive_h* Handle = nullptr;
  ~THive() {
    if (Handle) hivex_close(Handle);
  }
};

namespace {

// The regular file PATH, never through a link at its end; its device and inode go to INFO.
TUniqueFd OpenHiveFile(const std::string& path, struct stat& info) {
  TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.Valid() && (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))) {
    errno = EINVAL;
    return TUniqueFd();
  }
  return fd;
}

// libhivex opens by name: the descriptor's path reaches the file that was checked and nothing a
// name swapped meanwhile could lead to.
hive_h* OpenHive(int fd) {
  return hivex_open(("/proc/self/fd/" + std::to_string(fd)).c_str(), ReadWhole);
}

}  // namespace

THiveRegistry::THiveRegistry(const std::string& path, std::string mountedAt)
    : FPath(path), FMountedAt(std::move(mountedAt)), FHive(std::make_unique<THive>()) {
  struct stat info {};
  const TUniqueFd fd = OpenHiveFile(path, info);
  if (fd.Valid()) {
    FDevice = info.st_dev;
    FInode = info.st_ino;
    FHive->Handle = OpenHive(fd.Get());
  }
  if (!FHive->Handle)
    throw EGrendixError("Cannot read the registry hive " + path + ": " + std::strerror(errno));
}

THiveRegistry::~THiveRegistry() = default;

void THiveRegistry::Release() const {
  // libhivex keeps the hive's copy, and some 32 KB of text conversion state with it.
  FHive.reset();
}

THiveRegistry::THive* THiveRegistry::Hive() const {
  if (FHive) return FHive->Handle ? FHive.get() : nullptr;
  FHive = std::make_unique<THive>();
  // A file put in its place since it was first opened is not read.
  struct stat info {};
  if (const TUniqueFd fd = OpenHiveFile(FPath, info);
      fd.Valid() && info.st_dev == FDevice && info.st_ino == FInode)
    FHive->Handle = OpenHive(fd.Get());
  return FHive->Handle ? FHive.get() : nullptr;
}

size_t THiveRegistry::Node(const std::string& key) const {
  THive* hive = Hive();
  if (!hive) return 0;
  std::vector<std::string> parts = SplitKeyPath(key);
  size_t first = 0;
  if (!FMountedAt.empty()) {
    if (parts.empty() || AnsiLowerCase(parts[0]) != AnsiLowerCase(FMountedAt)) return 0;
    first = 1;
  }
  hive_node_h node = hivex_root(hive->Handle);
  for (size_t i = first; i < parts.size() && node; ++i)
    node = hivex_node_get_child(hive->Handle, node, parts[i].c_str());
  return node;
}

std::optional<std::string> THiveRegistry::StringValue(const std::string& key,
                                                      const std::string& name) const {
  return NodeString(Node(key), name);
}

std::optional<std::string> THiveRegistry::NodeString(size_t node, const std::string& name) const {
  if (!node) return std::nullopt;
  hive_value_h value = hivex_node_get_value(FHive->Handle, node, name.c_str());
  if (!value) return std::nullopt;
  return ValueText(value);
}

std::optional<std::string> THiveRegistry::ValueText(size_t value) const {
  hive_type type{};
  size_t length = 0;
  std::unique_ptr<char, TFree> data(hivex_value_value(FHive->Handle, value, &type, &length));
  // libhivex stores the type as the hive has it, any 32-bit number: read as an enumeration, a
  // number it does not name would be undefined.
  static_assert(sizeof(type) == sizeof(uint32_t));
  uint32_t stored = 0;
  std::memcpy(&stored, &type, sizeof stored);
  if (!data || (stored != hive_t_REG_SZ && stored != hive_t_REG_EXPAND_SZ)) return std::nullopt;
  std::string text = Utf16LeBytesToUtf8(std::string_view(data.get(), length));
  return text.substr(0, text.find('\0'));
}

std::vector<std::pair<std::string, std::optional<std::string>>> THiveRegistry::ValueStrings(
    const std::string& key) const {
  std::vector<std::pair<std::string, std::optional<std::string>>> result;
  hive_node_h node = Node(key);
  if (!node) return result;
  std::unique_ptr<hive_value_h, TFree> values(hivex_node_values(FHive->Handle, node));
  if (!values) return result;
  for (const hive_value_h* value = values.get(); *value; ++value) {
    std::unique_ptr<char, TFree> name(hivex_value_key(FHive->Handle, *value));
    if (name) result.emplace_back(name.get(), ValueText(*value));
  }
  return result;
}

std::optional<uint32_t> THiveRegistry::DwordValue(const std::string& key,
                                                  const std::string& name) const {
  hive_node_h node = Node(key);
  hive_value_h value = node ? hivex_node_get_value(FHive->Handle, node, name.c_str()) : 0;
  if (!value) return std::nullopt;
  hive_type type{};
  size_t length = 0;
  if (hivex_value_type(FHive->Handle, value, &type, &length) != 0) return std::nullopt;
  uint32_t stored = 0;
  std::memcpy(&stored, &type, sizeof stored);
  if (stored != hive_t_REG_DWORD || length != 4) return std::nullopt;
  return static_cast<uint32_t>(hivex_value_dword(FHive->Handle, value));
}

std::vector<std::string> THiveRegistry::SubKeys(const std::string& key) const {
  std::vector<std::string> names;
  hive_node_h node = Node(key);
  if (!node) return names;
  std::unique_ptr<hive_node_h, TFree> children(hivex_node_children(FHive->Handle, node));
  if (!children) return names;
  for (const hive_node_h* child = children.get(); *child; ++child) {
    std::unique_ptr<char, TFree> name(hivex_node_name(FHive->Handle, *child));
    if (name) names.emplace_back(name.get());
  }
  return names;
}

std::vector<std::pair<std::string, std::optional<std::string>>> THiveRegistry::SubKeyStrings(
    const std::string& key, const std::string& name) const {
  std::vector<std::pair<std::string, std::optional<std::string>>> result;
  hive_node_h node = Node(key);
  if (!node) return result;
  std::unique_ptr<hive_node_h, TFree> children(hivex_node_children(FHive->Handle, node));
  if (!children) return result;
  for (const hive_node_h* child = children.get(); *child; ++child) {
    std::unique_ptr<char, TFree> childName(hivex_node_name(FHive->Handle, *child));
    if (childName) result.emplace_back(childName.get(), NodeString(*child, name));
  }
  return result;
}

}  // namespace grendix
