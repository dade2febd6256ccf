#pragma once
// A read-only look at one registry tree, whatever stores it, so that the folder logic of a scan
// target is written once for hives and for Wine's text registry.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace grendix {

class TRegistryView {
 public:
  virtual ~TRegistryView() = default;

  // The text of value NAME (empty: the key's default value) of KEY, a backslash-separated path
  // matched without regard to ASCII case, as UTF-8. nullopt when the key or the value is
  // missing or the value holds no text (only REG_SZ and REG_EXPAND_SZ hold text).
  virtual std::optional<std::string> StringValue(const std::string& key,
                                                 const std::string& name) const = 0;
  // The names of KEY's subkeys as stored; empty when the key is missing.
  virtual std::vector<std::string> SubKeys(const std::string& key) const = 0;
  // Each subkey of KEY with the text of its value NAME (as StringValue gives it), in one walk:
  // asking subkey by subkey would search KEY's list once for each.
  virtual std::vector<std::pair<std::string, std::optional<std::string>>> SubKeyStrings(
      const std::string& key, const std::string& name) const = 0;
  // Lets go of what the view holds open for its look-ups until the next one; a target with
  // thousands of profiles must not keep a hive open for each.
  virtual void Release() const {}
  // Every value of KEY by its name as stored, with its text as StringValue gives it.
  virtual std::vector<std::pair<std::string, std::optional<std::string>>> ValueStrings(
      const std::string& key) const = 0;
};

}  // namespace grendix
