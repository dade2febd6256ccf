#pragma once
// A registry hive file (SOFTWARE, NTUSER.DAT) read through libhivex, opened read-only. Once
// released it is opened again by the next look-up, and only if the file is still the one first
// opened.

#include "targets/RegistryView.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace grendix {

class THiveRegistry : public TRegistryView {
 public:
  // Opens PATH; throws EGrendixError naming it when it is missing or not a readable hive.
  // MOUNTEDAT names the key the hive's root stands for in the paths asked of this view
  // ("Software" for the SOFTWARE hive seen from the machine root; empty: the root itself).
  explicit THiveRegistry(const std::string& path, std::string mountedAt = std::string());
  ~THiveRegistry() override;
  THiveRegistry(const THiveRegistry&) = delete;
  THiveRegistry& operator=(const THiveRegistry&) = delete;

  std::optional<std::string> StringValue(const std::string& key,
                                         const std::string& name) const override;
  std::vector<std::string> SubKeys(const std::string& key) const override;
  // A REG_DWORD value; nullopt when it is missing or of another type.
  std::optional<uint32_t> DwordValue(const std::string& key, const std::string& name) const;
  std::vector<std::pair<std::string, std::optional<std::string>>> SubKeyStrings(
      const std::string& key, const std::string& name) const override;
  void Release() const override;
  std::vector<std::pair<std::string, std::optional<std::string>>> ValueStrings(
      const std::string& key) const override;

 private:
  struct THive;
  // The open hive, opened again after a release; null when that failed.
  THive* Hive() const;
  // The hive node of KEY, or 0.
  size_t Node(const std::string& key) const;
  // The text of value NAME of NODE.
  std::optional<std::string> NodeString(size_t node, const std::string& name) const;
  // The text of the value VALUE.
  std::optional<std::string> ValueText(size_t value) const;

  std::string FPath;
  std::string FMountedAt;
  dev_t FDevice = 0;
  ino_t FInode = 0;
  mutable std::unique_ptr<THive> FHive;
};

}  // namespace grendix
