#pragma once
// A registry hive file (SOFTWARE, NTUSER.DAT) read through libhivex, opened read-only.

#include "targets/RegistryView.h"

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
  std::vector<std::pair<std::string, std::optional<std::string>>> ValueStrings(
      const std::string& key) const override;

 private:
  // The hive node of KEY, or 0.
  size_t Node(const std::string& key) const;
  // The text of value NAME of NODE.
  std::optional<std::string> NodeString(size_t node, const std::string& name) const;
  // The text of the value VALUE.
  std::optional<std::string> ValueText(size_t value) const;

  struct THive;
  std::unique_ptr<THive> FHive;
  std::string FMountedAt;
};

}  // namespace grendix
