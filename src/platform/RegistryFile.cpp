/*
 * Reads and writes the registry store text: a header line, then "[path]" sections followed by
 * "name=data" value lines. Quote and Unquote escape backslash, double quote and control bytes, so
 * any byte survives a round trip. FormatValue and ParseValue write REG_SZ as quoted text, a 4-byte
 * REG_DWORD as "dword:" with eight hex digits, REG_BINARY as "hex:", and any other type as
 * "hex(type):", the last two as comma-separated byte lists. ParseRegistryFile refuses the whole
 * text at the first malformed line, duplicate section or duplicate value name, comparing without
 * regard to case; FormatRegistryFile writes CRLF lines in the map's order.
 */
#include "platform/RegistryFile.h"

#include "core/AnsiText.h"

#include <set>

namespace grendix {
namespace {

const char HexDigits[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendHexByte(std::string& out, unsigned char byte) {
  // High nibble first, in lower case: byte 0x3A gives "3a".
  out += HexDigits[byte >> 4];
  out += HexDigits[byte & 0x0F];
}

bool IsControl(unsigned char c) {
  // DEL counts as a control byte along with the bytes below space.
  return c < 0x20 || c == 0x7F;
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (IsControl(byte)) {
      out += "\\x";
      AppendHexByte(out, byte);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Reads a quoted text at the start of LINE, leaving LINE after the closing quote.
std::optional<std::string> Unquote(std::string_view& line) {
  if (line.empty() || line[0] != '"') return std::nullopt;
  std::string out;
  size_t i = 1;
  while (i < line.size()) {
    char c = line[i];
    if (c == '"') {
      line.remove_prefix(i + 1);
      return out;
    }
    // A raw control byte inside the quotes is never written by Quote, so it is refused.
    if (IsControl(static_cast<unsigned char>(c))) return std::nullopt;
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    // A backslash that is the last character has nothing to escape and is refused.
    if (i + 1 >= line.size()) return std::nullopt;
    char e = line[i + 1];
    if (e == '\\' || e == '"') {
      out += e;
      i += 2;
    } else if (e == 'x' && i + 3 < line.size() && HexValue(line[i + 2]) >= 0 &&
               HexValue(line[i + 3]) >= 0) {
      // Exactly two hex digits, in either case, must follow "\x".
      out += static_cast<char>(HexValue(line[i + 2]) * 16 + HexValue(line[i + 3]));
      i += 4;
    } else {
      return std::nullopt;
    }
  }
  // Reaching the end of the line without a closing quote is refused.
  return std::nullopt;
}

std::string HexList(const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); ++i) {
    if (i > 0) out += ',';
    AppendHexByte(out, static_cast<unsigned char>(data[i]));
  }
  return out;
}

std::optional<std::string> ParseHexList(std::string_view text) {
  std::string out;
  // "hex:" with nothing after it stands for empty data.
  if (text.empty()) return out;
  while (true) {
    // Each byte needs exactly two digits, and bytes are separated by single commas: "0a,ff" gives
    // two bytes, while "0a," and "a,ff" are refused.
    if (text.size() < 2 || HexValue(text[0]) < 0 || HexValue(text[1]) < 0) return std::nullopt;
    out += static_cast<char>(HexValue(text[0]) * 16 + HexValue(text[1]));
    text.remove_prefix(2);
    if (text.empty()) return out;
    if (text[0] != ',') return std::nullopt;
    text.remove_prefix(1);
  }
}

std::string FormatValue(const TRegistryValue& value) {
  // "@" stands for the unnamed default value, so a quoted name is never empty.
  std::string line = value.Name.empty() ? std::string("@") : Quote(value.Name);
  line += '=';
  if (value.Type == REG_SZ) return line + Quote(value.Data);
  if (value.Type == REG_DWORD && value.Data.size() == 4) {
    line += "dword:";
    // Writes the bytes from last to first, so data 78 56 34 12 prints as dword:12345678.
    for (int i = 3; i >= 0; --i)
      AppendHexByte(line, static_cast<unsigned char>(value.Data[static_cast<size_t>(i)]));
    return line;
  }
  if (value.Type == REG_BINARY) return line + "hex:" + HexList(value.Data);
  std::string type;
  // Writes lower-case hex without leading zeros; the loop runs at least once, so type 0 gives "0"
  // and type 0x20 gives "20".
  for (std::uint32_t t = value.Type; type.empty() || t != 0; t >>= 4)
    type.insert(type.begin(), HexDigits[t & 0x0F]);
  return line + "hex(" + type + "):" + HexList(value.Data);
}

std::optional<TRegistryValue> ParseValue(std::string_view line) {
  TRegistryValue value;
  if (!line.empty() && line[0] == '@') {
    line.remove_prefix(1);
  } else {
    auto name = Unquote(line);
    // An empty quoted name is refused because "@" is the only spelling of the default value.
    if (!name || name->empty()) return std::nullopt;
    value.Name = *name;
  }
  if (line.empty() || line[0] != '=') return std::nullopt;
  line.remove_prefix(1);
  if (!line.empty() && line[0] == '"') {
    auto text = Unquote(line);
    // Nothing may follow the closing quote.
    if (!text || !line.empty()) return std::nullopt;
    value.Type = REG_SZ;
    value.Data = *text;
    return value;
  }
  if (line.substr(0, 6) == "dword:") {
    line.remove_prefix(6);
    if (line.size() != 8) return std::nullopt;
    std::string data(4, '\0');
    for (size_t i = 0; i < 4; ++i) {
      // Reads the digits from the end, the reverse of FormatValue: "12345678" puts 0x78 in data[0]
      // and 0x12 in data[3].
      int high = HexValue(line[6 - 2 * i]), low = HexValue(line[7 - 2 * i]);
      if (high < 0 || low < 0) return std::nullopt;
      data[i] = static_cast<char>(high * 16 + low);
    }
    value.Type = REG_DWORD;
    value.Data = data;
    return value;
  }
  if (line.substr(0, 3) != "hex") return std::nullopt;
  line.remove_prefix(3);
  // Plain "hex:" means REG_BINARY; "hex(t):" overrides the type below.
  value.Type = REG_BINARY;
  if (!line.empty() && line[0] == '(') {
    size_t close = line.find(')');
    // The type needs one to eight hex digits (")" at index 2 to 9), so it always fits 32 bits.
    if (close == std::string_view::npos || close == 1 || close > 9) return std::nullopt;
    std::uint32_t type = 0;
    for (char c : line.substr(1, close - 1)) {
      if (HexValue(c) < 0) return std::nullopt;
      type = type * 16 + static_cast<std::uint32_t>(HexValue(c));
    }
    value.Type = type;
    line.remove_prefix(close + 1);
  }
  if (line.empty() || line[0] != ':') return std::nullopt;
  auto data = ParseHexList(line.substr(1));
  if (!data) return std::nullopt;
  value.Data = *data;
  return value;
}

}  // namespace

bool IsValidKeyPath(std::string_view path) {
  // The empty path names the root itself.
  if (path.empty()) return true;
  // Refuses a leading, trailing or doubled backslash, all of which would make an empty level.
  if (path.front() == '\\' || path.back() == '\\' || path.find("\\\\") != std::string_view::npos)
    return false;
  for (char c : path)
    if (IsControl(static_cast<unsigned char>(c))) return false;
  return true;
}

std::optional<TRegistryKeys> ParseRegistryFile(std::string_view text) {
  TRegistryKeys keys;
  if (text.empty()) return keys;
  bool headerSeen = false;
  TRegistryKey* current = nullptr;
  std::set<std::string> currentNames;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Accepts both LF and CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines and ';' comment lines are skipped everywhere, even before the header.
    if (line.empty() || line[0] == ';') continue;
    if (!headerSeen) {
      // The first meaningful line must be the header exactly.
      if (line != RegistryFileHeader) return std::nullopt;
      headerSeen = true;
      continue;
    }
    if (line[0] == '[') {
      // "[]" is refused by the length check, so a section names at least one character.
      if (line.back() != ']' || line.size() < 3) return std::nullopt;
      std::string path(line.substr(1, line.size() - 2));
      if (!IsValidKeyPath(path)) return std::nullopt;
      auto [it, added] = keys.emplace(AnsiLowerCase(path), TRegistryKey{path, {}});
      // Two sections differing only in case collide on the lower-case key and make the whole file
      // invalid.
      if (!added) return std::nullopt;
      current = &it->second;
      currentNames.clear();
      continue;
    }
    auto value = ParseValue(line);
    // A value before any section, or one whose name repeats in its section without regard to case,
    // invalidates the file.
    if (!value || !current || !currentNames.insert(AnsiLowerCase(value->Name)).second)
      return std::nullopt;
    current->Values.push_back(std::move(*value));
  }
  // Wholly empty text gives an empty store, but text with only comments or blank lines has no
  // header and is refused.
  if (!headerSeen) return std::nullopt;
  return keys;
}

std::string FormatRegistryFile(const TRegistryKeys& keys) {
  std::string text = std::string(RegistryFileHeader) + "\r\n";
  for (const auto& [lower, key] : keys) {
    // A blank line separates the header and each section from the one before it.
    text += "\r\n[" + key.Path + "]\r\n";
    for (const TRegistryValue& value : key.Values) text += FormatValue(value) + "\r\n";
  }
  return text;
}

}  // namespace grendix
