#pragma once
// Wine's text registry (system.reg, user.reg). The reader never looks outside the text it is
// given: a line it cannot read is skipped and counted, and a file without the header is refused.

#include "targets/RegistryView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace grendix {

enum TRegistryValueType : uint32_t {
  rvNone = 0,
  rvString = 1,
  rvExpandString = 2,
  rvBinary = 3,
  rvDword = 4,
  rvMultiString = 7,
};

class TWineRegistry : public TRegistryView {
 public:
  struct TValue {
    uint32_t Type = rvNone;
    // Text values as UTF-8 (REG_MULTI_SZ with its NUL separators); other types as raw bytes.
    std::string Data;
  };

  // Reads TEXT; throws EGrendixError when it does not start with the registry header.
  static TWineRegistry Parse(std::string_view text);
  // Reads the file PATH; throws EFOpenError when it cannot be read, EGrendixError as Parse.
  static TWineRegistry Load(const std::string& path);

  std::optional<std::string> StringValue(const std::string& key,
                                         const std::string& name) const override;
  std::vector<std::string> SubKeys(const std::string& key) const override;

  // The value as stored, or nullptr.
  const TValue* Value(const std::string& key, const std::string& name) const;
  // The "#name=value" option lines before the first key ("arch" = "win64").
  const std::map<std::string, std::string>& Options() const { return FOptions; }
  // Lines that could not be read and were skipped.
  size_t SkippedLines() const { return FSkippedLines; }

 private:
  struct TKey {
    std::string Name;                             // as stored
    std::map<std::string, std::string> Children;  // lower-case name -> full lower-case path
    std::map<std::string, TValue> Values;         // by lower-case name
  };

  TKey& Key(const std::vector<std::string>& path);
  const TKey* FindKey(const std::string& path) const;

  std::map<std::string, TKey> FKeys;  // by lower-case path, components joined with '\'
  std::map<std::string, std::string> FOptions;
  size_t FSkippedLines = 0;
};

}  // namespace grendix
