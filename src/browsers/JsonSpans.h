#pragma once
// A JSON text read in place: where its members and elements lie, by byte, so that an edit takes
// out the bytes of one entry and leaves every other byte as it was. The files edited through it
// belong to other users, so the text is checked whole before anything is located in it, with
// bounds on its size and nesting, and without recursion: deep nesting costs heap, not stack.

#include "core/Errors.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace grendix {

// Browsers nest their settings less than 20 deep; Chromium's own reader stops at 200. Deeper
// text is refused rather than edited, whatever it holds.
inline constexpr size_t MaxJsonDepth = 512;
// As much as a browser settings file is read at all.
inline constexpr size_t MaxJsonBytes = size_t{64} << 20;

// A text refused for its size or nesting, not for damage: it may well be JSON.
class EJsonBound : public EGrendixError {
 public:
  using EGrendixError::EGrendixError;
};

// Bytes [Begin, End) of the text.
struct TJsonSpan {
  size_t Begin = 0;
  size_t End = 0;
};

// A member of an object (Key is the quoted key as written) or an element of an array (Key empty).
struct TJsonItem {
  TJsonSpan Key;
  TJsonSpan Value;
  size_t Begin() const { return Key.End > Key.Begin ? Key.Begin : Value.Begin; }
};

class TJsonText {
 public:
  // Checks that TEXT is one JSON value (RFC 8259, UTF-8, an optional byte order mark before it)
  // with nothing after it but white space. Throws EJsonBound for text larger than MaxJsonBytes or
  // nested deeper than MaxJsonDepth, EGrendixError naming the first fault and its byte offset for
  // damaged text. TEXT must outlive the object.
  explicit TJsonText(std::string_view text);

  std::string_view Text() const { return FText; }
  TJsonSpan Root() const { return FRoot; }
  bool IsObject(TJsonSpan value) const { return At(value) == '{'; }
  bool IsArray(TJsonSpan value) const { return At(value) == '['; }
  bool IsString(TJsonSpan value) const { return At(value) == '"'; }

  // The string (or key) at VALUE, its escapes decoded to UTF-8.
  std::string String(TJsonSpan value) const;
  // Whether the string at VALUE decodes to NAME; no copy for a string without escapes.
  bool StringIs(TJsonSpan value, std::string_view name) const;

  // Calls VISIT on each member of the object or element of the array VALUE, in order; nothing
  // for other values. Time linear in VALUE's bytes.
  void ForEachItem(TJsonSpan value, const std::function<void(const TJsonItem&)>& visit) const;
  // The values of the members of object VALUE whose key decodes to KEY: every one of them, as a
  // key may be written twice.
  std::vector<TJsonSpan> Members(TJsonSpan value, std::string_view key) const;

 private:
  char At(TJsonSpan value) const { return value.End > value.Begin ? FText[value.Begin] : '\0'; }
  size_t ValueEnd(size_t at) const;

  std::string_view FText;
  TJsonSpan FRoot;
};

// Changes to a text: byte ranges replaced, none overlapping another, applied in one pass.
class TJsonEdits {
 public:
  void Replace(TJsonSpan span, std::string text);
  void Remove(TJsonSpan span) { Replace(span, std::string()); }
  bool Empty() const { return FEdits.empty(); }
  std::string AppliedTo(std::string_view text) const;

 private:
  struct TEdit {
    TJsonSpan Span;
    std::string Text;
  };
  std::vector<TEdit> FEdits;
};

// Takes out of the object or array CONTAINER the items for which REMOVE is true, with the comma
// that separates each from the rest: an item before a kept one takes the comma after it, the
// items after the last kept one the comma before them, so that in an indented file the item's
// line goes. A container left empty becomes {} or []. REMOVE may add edits of its own inside a
// kept item. Whether any item went.
bool RemoveItems(const TJsonText& json, TJsonSpan container,
                 const std::function<bool(const TJsonItem&)>& remove, TJsonEdits& edits);

// TEXT (UTF-8) as a JSON string, in quotes: quote, backslash and control characters escaped.
std::string JsonQuoted(std::string_view text);

}  // namespace grendix
