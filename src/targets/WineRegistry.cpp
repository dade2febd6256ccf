/*
 * Reads the text form of a Wine registry file into a tree of keys held in one vector, where index
 * 0 is the root and each key maps lower-cased child names to indices and lower-cased value names
 * to values. Parse splits the text into lines, checks the header, then walks the lines with a
 * current key: a "[path]" line sets it, and "\"name\"=" or "@=" lines add values to it. Lines it
 * cannot read are counted in FSkippedLines rather than ending the parse. Look-ups split a
 * backslash path and follow children without regard to ASCII case.
 */
#include "targets/WineRegistry.h"

#include "core/AnsiText.h"
#include "core/Errors.h"
#include "core/ReadFile.h"
#include "core/Utf16.h"
#include "targets/WindowsPath.h"

namespace grendix {
namespace {

// The first line must equal this exactly once trailing blanks are trimmed.
constexpr std::string_view Header = "WINE REGISTRY Version 2";

bool IsSpace(char c) {
  // '\r' counts as a blank so that CRLF lines trim like LF lines; '\n' never reaches here since
  // Parse splits on it.
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Reads up to the first unescaped CLOSE, going through UTF-16 so that \x and octal escapes name
// code units. On success TEXT is left just past CLOSE; on false (no CLOSE, or a backslash as the
// last character) neither TEXT nor OUT changes.
bool ReadWineQuoted(std::string_view& text, char close, std::string& out) {
  std::u16string units;
  size_t i = 0;
  while (i < text.size() && text[i] != close) {
    if (text[i] != '\\') {
      size_t end = i;
      while (end < text.size() && text[end] != close && text[end] != '\\') ++end;
      // A run without escapes is converted in one piece.
      units += Utf8ToUtf16(text.substr(i, end - i));
      i = end;
      continue;
    }
    if (++i >= text.size()) return false;
    char c = text[i++];
    switch (c) {
      case 'a':
        units += u'\a';
        break;
      case 'b':
        units += u'\b';
        break;
      case 'e':
        units += char16_t(0x1B);
        break;
      case 'f':
        units += u'\f';
        break;
      case 'n':
        units += u'\n';
        break;
      case 'r':
        units += u'\r';
        break;
      case 't':
        units += u'\t';
        break;
      case 'v':
        units += u'\v';
        break;
      case 'x': {
        // Up to four hex digits: "\x41g" gives 0x41 followed by a plain 'g', and "\x" with no
        // digit gives a literal 'x'.
        int digits = 0;
        char16_t unit = 0;
        while (digits < 4 && i < text.size() && HexDigit(text[i]) >= 0) {
          unit = static_cast<char16_t>(unit * 16 + HexDigit(text[i++]));
          ++digits;
        }
        units += digits == 0 ? u'x' : unit;
        break;
      }
      default:
        // Up to three octal digits in all: "\101" gives 65.
        if (c >= '0' && c <= '7') {
          char16_t unit = static_cast<char16_t>(c - '0');
          for (int k = 0; k < 2 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++k)
            unit = static_cast<char16_t>(unit * 8 + (text[i++] - '0'));
          units += unit;
        } else {
          // Any other escaped character, such as '\\', '"' or ']', stands for itself.
          units += Utf8ToUtf16(std::string_view(&c, 1));
        }
    }
  }
  if (i >= text.size()) return false;
  text.remove_prefix(i + 1);
  out = Utf16ToUtf8(units);
  return true;
}

namespace {

// A hexadecimal number up to ')' or ':'; false when there is none or it overflows.
bool ReadHexNumber(std::string_view& text, uint32_t& number) {
  size_t i = 0;
  uint64_t value = 0;
  // At most eight digits are read, which always fit in 32 bits.
  while (i < text.size() && HexDigit(text[i]) >= 0 && i < 8)
    value = value * 16 + HexDigit(text[i++]);
  // False when no digit was read or a ninth digit follows, as in "1ffffffff".
  if (i == 0 || (i < text.size() && HexDigit(text[i]) >= 0)) return false;
  number = static_cast<uint32_t>(value);
  text.remove_prefix(i);
  return true;
}

bool Consume(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// "xx,xx,..." with blanks allowed around the commas.
bool ReadHexBytes(std::string_view text, std::string& out) {
  // Bytes are appended to OUT; empty text gives true with nothing added, a trailing comma is
  // accepted, and a lone digit fails.
  text = TrimLeft(TrimRight(text));
  while (!text.empty()) {
    if (text.size() < 2 || HexDigit(text[0]) < 0 || HexDigit(text[1]) < 0) return false;
    out += static_cast<char>(HexDigit(text[0]) * 16 + HexDigit(text[1]));
    text = TrimLeft(text.substr(2));
    if (text.empty()) break;
    if (text.front() != ',') return false;
    text = TrimLeft(text.substr(1));
  }
  return true;
}

bool IsTextType(uint32_t type) {
  return type == rvString || type == rvExpandString || type == rvMultiString;
}

// The data after "name=": a quoted string, str(N):"...", dword:XXXXXXXX, hex: or hex(N):.
bool ReadData(std::string_view text, TWineRegistry::TValue& value) {
  if (!text.empty() && text.front() == '"') {
    text.remove_prefix(1);
    value.Type = rvString;
    return ReadWineQuoted(text, '"', value.Data);
  }
  if (Consume(text, "str(")) {
    // The type is the hex number in the parentheses, not always rvString.
    if (!ReadHexNumber(text, value.Type) || !Consume(text, "):\"")) return false;
    return ReadWineQuoted(text, '"', value.Data);
  }
  if (Consume(text, "dword:")) {
    uint32_t number = 0;
    if (!ReadHexNumber(text, number) || !TrimRight(text).empty()) return false;
    value.Type = rvDword;
    // Stored as four little-endian bytes: dword:00000102 gives 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) value.Data += static_cast<char>(number >> shift);
    return true;
  }
  if (Consume(text, "hex(")) {
    if (!ReadHexNumber(text, value.Type) || !Consume(text, "):")) return false;
  } else if (Consume(text, "hex:")) {
    value.Type = rvBinary;
  } else {
    return false;
  }
  std::string bytes;
  if (!ReadHexBytes(text, bytes)) return false;
  // Hex data of text types holds UTF-16LE, so it is turned into UTF-8 like quoted text.
  value.Data = IsTextType(value.Type) ? Utf16LeBytesToUtf8(bytes) : std::move(bytes);
  return true;
}

}  // namespace

TWineRegistry TWineRegistry::Parse(std::string_view text) {
  TWineRegistry registry;
  // Index 0 is the root, which Key and FindKey start from.
  registry.FKeys.emplace_back();  // the root
  std::vector<std::string_view> lines;
  // A last line without '\n' is still taken, and text ending in '\n' adds no empty line.
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(TrimRight(text.substr(pos, end - pos)));
    pos = end + 1;
  }
  // Empty text also fails here.
  if (lines.empty() || lines[0] != Header)
    throw EGrendixError("Not a Wine registry file: the first line is not \"" + std::string(Header) +
                        "\"");

  // current points into FKeys; it is reset at every '[' line before Key can grow FKeys, and set
  // only after Key returns.
  TKey* current = nullptr;
  bool inDeepKey = false;  // its values go with it, uncounted
  for (size_t n = 1; n < lines.size(); ++n) {
    std::string_view line = TrimLeft(lines[n]);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '#') {
      // Only while no key is current do '#' lines set file options; later ones are skipped.
      if (current || inDeepKey) continue;  // #time, #class and #link belong to the key
      size_t equals = line.find('=');
      // "#arch=win32" gives option "arch" set to "win32"; a line without '=' gives an empty
      // setting.
      std::string_view name =
          line.substr(1, equals == std::string_view::npos ? line.size() - 1 : equals - 1);
      std::string_view setting =
          equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
      registry.FOptions[std::string(name)] = std::string(setting);
      continue;
    }
    if (line.front() == '[') {
      line.remove_prefix(1);
      std::string path;
      current = nullptr;  // values of an unreadable key must not land in another one
      inDeepKey = false;
      if (!ReadWineQuoted(line, ']', path)) {
        ++registry.FSkippedLines;
        continue;
      }
      std::vector<std::string> parts = SplitKeyPath(path);
      // Keys deeper than MaxKeyDepth are counted, and their values are skipped until the next '['
      // line.
      if (parts.size() > MaxKeyDepth) {
        ++registry.FSkippedDeepKeys;
        inDeepKey = true;
        continue;
      }
      current = &registry.FKeys[registry.Key(parts)];
      continue;
    }
    if (inDeepKey) continue;
    if (line.front() != '"' && line.front() != '@') {
      ++registry.FSkippedLines;
      continue;
    }
    // A value's data may go on over lines that each end in a backslash.
    std::string joined(line);
    // n moves on with each joined line so the outer loop does not read it again; on the last line
    // the backslash stays.
    while (!joined.empty() && joined.back() == '\\' && n + 1 < lines.size()) {
      joined.pop_back();
      joined += TrimLeft(lines[++n]);
    }
    std::string_view rest(joined);
    std::string name;
    bool named = true;
    // '@' is the key's default value, stored under an empty name.
    if (rest.front() == '@') {
      rest.remove_prefix(1);
    } else {
      rest.remove_prefix(1);
      named = ReadWineQuoted(rest, '"', name);
    }
    TValue value;
    // Values before any key or after an unreadable key have nowhere to go and are counted as
    // skipped.
    if (!current || !named || !Consume(rest, "=") || !ReadData(rest, value)) {
      ++registry.FSkippedLines;
      continue;
    }
    value.Name = name;
    // A later value with the same name in any case replaces the earlier one, and Name keeps the
    // later spelling.
    current->Values[AnsiLowerCase(name)] = std::move(value);
  }
  return registry;
}

TWineRegistry TWineRegistry::Load(const std::string& path) {
  return Parse(ReadFile(path, MaxFileBytes));
}

// Creates every missing key along PATH and returns the last one's index; an empty path gives the
// root. A key's Name keeps the spelling first seen for it.
size_t TWineRegistry::Key(const std::vector<std::string>& path) {
  size_t key = 0;
  for (const std::string& part : path) {
    // A new child is given the index FKeys.size() before it is appended, so the map entry and the
    // new slot agree.
    auto [it, added] = FKeys[key].Children.try_emplace(AnsiLowerCase(part), FKeys.size());
    if (added) {
      FKeys.emplace_back();  // invalidates references into FKeys, never indices
      FKeys.back().Name = part;
    }
    key = it->second;
  }
  return key;
}

const TWineRegistry::TKey* TWineRegistry::FindKey(const std::string& path) const {
  const TKey* key = &FKeys[0];
  // A path that is empty or only backslashes gives the root.
  for (const std::string& part : SplitKeyPath(path)) {
    auto child = key->Children.find(AnsiLowerCase(part));
    if (child == key->Children.end()) return nullptr;
    key = &FKeys[child->second];
  }
  return key;
}

const TWineRegistry::TValue* TWineRegistry::Value(const std::string& key,
                                                  const std::string& name) const {
  const TKey* found = FindKey(key);
  if (!found) return nullptr;
  auto value = found->Values.find(AnsiLowerCase(name));
  return value == found->Values.end() ? nullptr : &value->second;
}

namespace {

std::optional<std::string> TextOf(const TWineRegistry::TValue* value) {
  // Only rvString and rvExpandString count as text; multi-strings and binary data give nullopt.
  if (!value || (value->Type != rvString && value->Type != rvExpandString)) return std::nullopt;
  // Text ends at the first NUL, or runs to the end when there is none.
  return value->Data.substr(0, value->Data.find('\0'));
}

}  // namespace

std::optional<std::string> TWineRegistry::StringValue(const std::string& key,
                                                      const std::string& name) const {
  return TextOf(Value(key, name));
}

// For each child of KEY, its Name with the text of its value NAME, or nullopt where that value is
// missing or not text; an unknown KEY gives nothing.
std::vector<std::pair<std::string, std::optional<std::string>>> TWineRegistry::SubKeyStrings(
    const std::string& key, const std::string& name) const {
  std::vector<std::pair<std::string, std::optional<std::string>>> result;
  const TKey* found = FindKey(key);
  if (!found) return result;
  const std::string lower = AnsiLowerCase(name);
  for (const auto& [childName, index] : found->Children) {
    const TKey& child = FKeys[index];
    auto value = child.Values.find(lower);
    result.emplace_back(child.Name, TextOf(value == child.Values.end() ? nullptr : &value->second));
  }
  return result;
}

std::vector<std::pair<std::string, std::optional<std::string>>> TWineRegistry::ValueStrings(
    const std::string& key) const {
  std::vector<std::pair<std::string, std::optional<std::string>>> result;
  // Each value is listed with its stored spelling, not its lower-cased key.
  if (const TKey* found = FindKey(key))
    for (const auto& [lower, value] : found->Values)
      result.emplace_back(value.Name, TextOf(&value));
  return result;
}

std::vector<std::string> TWineRegistry::SubKeys(const std::string& key) const {
  std::vector<std::string> names;
  if (const TKey* found = FindKey(key))
    for (const auto& [lower, index] : found->Children) names.push_back(FKeys[index].Name);
  return names;
}

}  // namespace grendix
