/*
 * Turns a scheduled task file's bytes into the commands its Exec actions start. ReadTaskActions
 * checks the size, converts the text to UTF-8 with ToUtf8 and requires a Task start tag. It then
 * cuts out each Exec element and pulls its Command and Arguments with ElementText, which finds the
 * start tag with FindStartTag and unescapes the inner text with Unescaped. A missing closing tag
 * throws EGrendixError, and an Exec without a command is dropped.
 */
#include "leftovers/TaskFile.h"

#include "core/Errors.h"
#include "core/Utf16.h"

#include <cstdint>
#include <optional>

namespace grendix {
namespace {

// The byte-order mark picks the encoding: FF FE is UTF-16 little-endian, FE FF is big-endian, and
// EF BB BF is UTF-8 with the mark stripped.
std::string ToUtf8(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return Utf16LeBytesToUtf8(bytes.substr(2));
  if (bytes.starts_with("\xFE\xFF")) {
    std::string swapped(bytes.substr(2));
    // Swapping each byte pair turns big-endian into little-endian, so one converter serves both;
    // an odd last byte is left unswapped.
    for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    return Utf16LeBytesToUtf8(swapped);
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // Without a mark, UTF-16 shows as a zero byte beside the first '<'.
  if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '\0') return Utf16LeBytesToUtf8(bytes);
  // With no mark and no zero byte after '<', the bytes are taken as UTF-8 unchanged.
  return std::string(bytes);
}

// Character data with its entity and character references replaced; an unknown reference stays.
std::string Unescaped(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    size_t end = text.find(';', i);
    // With no ';', or a ';' more than 12 characters past the '&', the '&' is copied alone and
    // scanning goes on after it.
    if (end == std::string_view::npos || end - i > 12) {
      out += text[i++];
      continue;
    }
    std::string_view name = text.substr(i + 1, end - i - 1);
    static constexpr std::pair<std::string_view, char> Named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    bool done = false;
    for (const auto& [entity, c] : Named)
      if (name == entity) {
        out += c;
        done = true;
      }
    // Numeric references such as "&#65;" or "&#x41;" both give 'A'; a non-digit leaves the
    // reference as written.
    if (!done && name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      std::string_view digits = name.substr(hex ? 2 : 1);
      uint32_t code = 0;
      bool valid = !digits.empty();
      for (char c : digits) {
        int digit = c >= '0' && c <= '9'          ? c - '0'
                    : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : -1;
        if (digit < 0 || code > 0x10FFFF) valid = false;
        if (!valid) break;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
      }
      if (valid) {
        // A reference to code 0 becomes U+FFFD, so no zero byte enters the text.
        AppendUtf8(out, code == 0 ? char32_t{0xFFFD} : static_cast<char32_t>(code));
        done = true;
      }
    }
    if (!done) {
      // An unknown reference is copied whole, its ';' included.
      out += text.substr(i, end - i + 1);
    }
    i = end + 1;
  }
  return out;
}

// The position of the start tag of NAME at or after FROM (bare or with attributes, never a
// longer name), or npos.
size_t FindStartTag(std::string_view text, std::string_view name, size_t from) {
  while ((from = text.find('<', from)) != std::string_view::npos) {
    std::string_view rest = text.substr(from + 1);
    // The delimiter test keeps a search for "Command" from stopping at a longer name such as
    // "<CommandLine>", and the size test makes sure that character exists.
    if (rest.starts_with(name) && rest.size() > name.size()) {
      char next = rest[name.size()];
      if (next == '>' || next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '/')
        return from;
    }
    ++from;
  }
  return std::string_view::npos;
}

// The text inside the element NAME within TEXT (its first one), or nullopt when there is none;
// throws when it is not closed.
std::optional<std::string> ElementText(std::string_view text, std::string_view name) {
  size_t start = FindStartTag(text, name, 0);
  if (start == std::string_view::npos) return std::nullopt;
  size_t open = text.find('>', start);
  if (open == std::string_view::npos)
    throw EGrendixError("the element " + std::string(name) + " is not closed");
  // A start tag ending in "/>" has no content, so its text is empty.
  if (text[open - 1] == '/') return std::string();  // <Arguments/>
  const std::string closing = "</" + std::string(name) + ">";
  // The closing tag is matched literally, so a form with a blank before '>' is not found and
  // throws.
  size_t close = text.find(closing, open + 1);
  if (close == std::string_view::npos)
    throw EGrendixError("the element " + std::string(name) + " is not closed");
  std::string_view inner = text.substr(open + 1, close - open - 1);
  // Surrounding blanks are the file's layout, not the command's.
  while (!inner.empty() && (inner.front() == ' ' || inner.front() == '\t' ||
                            inner.front() == '\r' || inner.front() == '\n'))
    inner.remove_prefix(1);
  while (!inner.empty() && (inner.back() == ' ' || inner.back() == '\t' || inner.back() == '\r' ||
                            inner.back() == '\n'))
    inner.remove_suffix(1);
  // Unescaping comes after trimming, so an escaped blank at an edge is kept.
  return Unescaped(inner);
}

}  // namespace

std::vector<TTaskAction> ReadTaskActions(std::string_view bytes) {
  // The size is checked before any conversion, bounding the work on outside data.
  if (bytes.size() > MaxTaskFileBytes) throw EGrendixError("the task file is too big");
  const std::string text = ToUtf8(bytes);
  if (FindStartTag(text, "Task", 0) == std::string::npos)
    throw EGrendixError("not a scheduled task (no Task element)");
  std::vector<TTaskAction> actions;
  size_t from = 0;
  while ((from = FindStartTag(text, "Exec", from)) != std::string::npos) {
    // Each Exec ends at the first "</Exec>" after it, and Command and Arguments are looked up only
    // in that slice, so a value missing from one action is never taken from the next.
    size_t end = text.find("</Exec>", from);
    if (end == std::string::npos) throw EGrendixError("the element Exec is not closed");
    std::string_view exec = std::string_view(text).substr(from, end - from);
    TTaskAction action;
    action.Command = ElementText(exec, "Command").value_or("");
    action.Arguments = ElementText(exec, "Arguments").value_or("");
    if (!action.Command.empty()) actions.push_back(std::move(action));
    // The next search starts at this action's closing tag, so no Exec is read twice.
    from = end;
  }
  return actions;
}

}  // namespace grendix
