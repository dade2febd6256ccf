#pragma once
// Wine's text registry (system.reg, user.reg). The reader never looks outside the text it is
// given: a line it cannot read is skipped and counted, a key nested deeper than MaxKeyDepth is
// skipped with its values, and a file without the header is refused. Memory and time grow
// linearly with the text, however deep its keys.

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

// Reads an escaped string from TEXT up to the unescaped byte CLOSE, which is consumed. Escapes
// are Wine's: "\\", "\"", C letters, up to three octal digits and "\x" with up to four hex
// digits naming one UTF-16 unit; other bytes are UTF-8. False when CLOSE never comes.
bool ReadWineQuoted(std::string_view& text, char close, std::string& out);

class TWineRegistry : public TRegistryView {
 public:
  struct TValue {
    std::string Name;  // as stored
    uint32_t Type = rvNone;
    // Text values as UTF-8 (REG_MULTI_SZ with its NUL separators); other types as raw bytes.
    std::string Data;
  };

  // A registry file may hold at most this many bytes; a real one holds a few megabytes.
  static constexpr size_t MaxFileBytes = size_t{256} << 20;
  // Keys nested deeper than this are skipped; Windows itself stops at 512 levels.
  static constexpr size_t MaxKeyDepth = 512;

  // Reads TEXT; throws EGrendixError when it does not start with the registry header.
  static TWineRegistry Parse(std::string_view text);
  // Reads the regular file PATH of at most MaxFileBytes; throws EGrendixError (EFOpenError,
  // EInOutError) when it is no regular file, cannot be read or is bigger, and as Parse.
  static TWineRegistry Load(const std::string& path);

  std::optional<std::string> StringValue(const std::string& key,
                                         const std::string& name) const override;
  std::vector<std::string> SubKeys(const std::string& key) const override;
  std::vector<std::pair<std::string, std::optional<std::string>>> SubKeyStrings(
      const std::string& key, const std::string& name) const override;
  std::vector<std::pair<std::string, std::optional<std::string>>> ValueStrings(
      const std::string& key) const override;

  // The value as stored, or nullptr.
  const TValue* Value(const std::string& key, const std::string& name) const;
  // The "#name=value" option lines before the first key ("arch" = "win64").
  const std::map<std::string, std::string>& Options() const { return FOptions; }
  // Lines that could not be read and were skipped.
  size_t SkippedLines() const { return FSkippedLines; }
  // Keys nested deeper than MaxKeyDepth, skipped with their values.
  size_t SkippedDeepKeys() const { return FSkippedDeepKeys; }

 private:
  // A key knows its children by index, so that a key costs its own name whatever its depth.
  struct TKey {
    std::string Name;                        // as stored
    std::map<std::string, size_t> Children;  // lower-case name -> index in FKeys
    std::map<std::string, TValue> Values;    // by lower-case name
  };

  size_t Key(const std::vector<std::string>& path);
  const TKey* FindKey(const std::string& path) const;

  std::vector<TKey> FKeys;  // the root first
  std::map<std::string, std::string> FOptions;
  size_t FSkippedLines = 0;
  size_t FSkippedDeepKeys = 0;
};

}  // namespace grendix
