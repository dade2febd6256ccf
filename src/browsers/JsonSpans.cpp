/*
 * Checks a JSON text once, in full, then hands out spans (byte ranges) into it for reading and
 * editing. TJsonText's constructor runs TChecker, which throws EGrendixError on damage and
 * EJsonBound past the size or depth bounds. It keeps only the root span, so ValueEnd, ForEachItem,
 * String and Members can rely on the text being well formed and skip bounds and syntax checks.
 * Changes are never made in place: TJsonEdits collects replacements of spans of the original text,
 * and AppliedTo builds the new text from them. RemoveItems turns "drop these items" into such
 * edits, commas included, and JsonQuoted makes the text for a new string value.
 */
#include "browsers/JsonSpans.h"

#include "core/Utf16.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace grendix {
namespace {

bool Space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool Digit(char c) {
  return c >= '0' && c <= '9';
}

size_t SkipSpace(std::string_view text, size_t at) {
  while (at < text.size() && Space(text[at])) ++at;
  return at;
}

// The end of the string at AT (its opening quote) in checked text: the first quote after it
// that an odd run of backslashes does not escape.
size_t StringEnd(std::string_view text, size_t at) {
  // In checked text a closing quote always follows, so memchr never returns null here; an escaped
  // quote just restarts the search from it.
  for (;;) {
    at = static_cast<size_t>(
        static_cast<const char*>(std::memchr(text.data() + at + 1, '"', text.size() - at - 1)) -
        text.data());
    size_t backslashes = 0;
    while (text[at - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return at + 1;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the four hex digits at AT, or -1.
long Hex4(std::string_view text, size_t at) {
  if (text.size() - at < 4) return -1;
  long unit = 0;
  for (size_t i = 0; i < 4; ++i) {
    const int digit = HexDigit(text[at + i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// The whole-text check: one pass, the open containers on a heap stack.
class TChecker {
 public:
  explicit TChecker(std::string_view text) : T(text) {}

  TJsonSpan Root() {
    // A UTF-8 byte-order mark is stepped over, and the root span begins after it and any space.
    size_t at = T.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    at = SkipSpace(T, at);
    const size_t begin = at;
    std::vector<char> open;  // the closing bracket of each container we are in
    for (;;) {
      // A value begins at AT.
      if (at >= T.size()) Damaged("the text ends where a value should be", at);
      const char c = T[at];
      bool ended = true;
      if (c == '{' || c == '[') {
        // Up to MaxJsonDepth containers may be open. One more throws EJsonBound rather than
        // Damaged, so a caller can tell a bound from damage.
        if (open.size() == MaxJsonDepth)
          throw EJsonBound("nested deeper than " + std::to_string(MaxJsonDepth) + " levels");
        open.push_back(c == '{' ? '}' : ']');
        at = SkipSpace(T, at + 1);
        // An empty container closes at once and counts as a finished value. In any other container
        // the loop continues at the first item's value, past its key for an object.
        if (at < T.size() && T[at] == open.back()) {
          open.pop_back();
          ++at;
        } else {
          if (c == '{') at = Key(at);
          ended = false;
        }
      } else if (c == '"') {
        at = String(at);
      } else if (c == '-' || Digit(c)) {
        at = Number(at);
      } else if (c == 't' || c == 'f' || c == 'n') {
        at = Literal(at, c == 't' ? "true" : c == 'f' ? "false" : "null");
      } else {
        Damaged("unexpected " + Describe(at), at);
      }
      if (!ended) continue;
      // After a value: close what it ends, or go on to the next item.
      for (;;) {
        // The top-level value is done. Its span ends before any trailing space, and anything else
        // after it is damage.
        if (open.empty()) {
          const size_t end = at;
          at = SkipSpace(T, at);
          if (at != T.size()) Damaged("more after the JSON value: " + Describe(at), at);
          return {begin, end};
        }
        at = SkipSpace(T, at);
        if (at >= T.size())
          Damaged(open.back() == '}' ? "the text ends inside an object"
                                     : "the text ends inside an array",
                  at);
        if (T[at] == open.back()) {
          open.pop_back();
          ++at;
          continue;
        }
        if (T[at] != ',')
          Damaged(std::string("expected ',' or '") + open.back() + "' but found " + Describe(at),
                  at);
        at = SkipSpace(T, at + 1);
        // A trailing comma fails on the next step. In "[1,]" the ']' is no value and gives
        // "unexpected ']'"; in {"a":1,} Key finds no quote.
        if (open.back() == '}') at = Key(at);
        break;
      }
    }
  }

 private:
  // Positions are byte offsets into the text, counted from its start and so including any
  // byte-order mark.
  [[noreturn]] static void Damaged(const std::string& what, size_t at) {
    throw EGrendixError("not valid JSON: " + what + " at byte " + std::to_string(at));
  }

  std::string Describe(size_t at) const {
    if (at >= T.size()) return "the end of the text";
    const unsigned char c = static_cast<unsigned char>(T[at]);
    // Printable ASCII is shown quoted and any other byte as hex; a space never gets here, since
    // space is skipped before any Describe call.
    if (c > 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", c);
    return std::string("byte ") + hex;
  }

  // A key and its colon at AT; where its value begins.
  size_t Key(size_t at) {
    if (at >= T.size() || T[at] != '"')
      Damaged("expected a key in quotes but found " + Describe(at), at);
    at = SkipSpace(T, String(at));
    if (at >= T.size() || T[at] != ':')
      Damaged("expected ':' after a key but found " + Describe(at), at);
    return SkipSpace(T, at + 1);
  }

  size_t String(size_t at) {
    const size_t begin = at;
    for (++at;;) {
      // A string cut off by the end is reported at its opening quote, not where the text ends.
      if (at >= T.size()) Damaged("the text ends inside a string", begin);
      const unsigned char c = static_cast<unsigned char>(T[at]);
      if (c == '"') return at + 1;
      if (c == '\\') {
        at = Escape(at);
      } else if (c < 0x20) {
        Damaged("a control character inside a string", at);
      } else if (c < 0x80) {
        ++at;
      } else {
        at = Utf8(at);
      }
    }
  }

  size_t Escape(size_t at) {
    if (at + 1 >= T.size()) Damaged("the text ends inside a string", at);
    const char kind = T[at + 1];
    if (std::string_view("\"\\/bfnrt").find(kind) != std::string_view::npos) return at + 2;
    if (kind != 'u') Damaged("an unknown escape \\" + Describe(at + 1), at);
    const long unit = Hex4(T, at + 2);
    if (unit < 0) Damaged("a \\u escape without four hex digits", at);
    if (unit >= 0xDC00 && unit <= 0xDFFF) Damaged("a \\u escape of a lone low surrogate", at);
    if (unit < 0xD800 || unit > 0xDBFF) return at + 6;
    const long low =
        at + 7 < T.size() && T[at + 6] == '\\' && T[at + 7] == 'u' ? Hex4(T, at + 8) : -1;
    if (low < 0xDC00 || low > 0xDFFF)
      Damaged("a \\u escape of a high surrogate with no low one", at);
    return at + 12;
  }

  // One UTF-8 sequence at AT, as Unicode's table of well-formed sequences has it.
  size_t Utf8(size_t at) {
    // The bounds reject overlong forms (leads C0, C1, E0 with a second byte below A0, F0 below
    // 90), encoded surrogates (ED above 9F) and code points past U+10FFFF (F4 above 8F, leads F5
    // and up). They also reject a continuation byte used as a lead.
    const unsigned char lead = static_cast<unsigned char>(T[at]);
    size_t more = 0;
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      Damaged("invalid UTF-8", at);
    }
    // True when fewer than MORE bytes follow the lead, so the sequence is cut off by the end.
    if (T.size() - at <= more) Damaged("invalid UTF-8", at);
    for (size_t i = 1; i <= more; ++i) {
      const unsigned char c = static_cast<unsigned char>(T[at + i]);
      if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) Damaged("invalid UTF-8", at);
    }
    return at + 1 + more;
  }

  size_t Number(size_t at) {
    const size_t begin = at;
    if (T[at] == '-') ++at;
    // A leading zero ends the integer part: in "01" Number stops after the '0', and the '1' is
    // then reported as unexpected by the caller.
    if (at < T.size() && T[at] == '0') {
      ++at;
    } else if (at < T.size() && Digit(T[at])) {
      while (at < T.size() && Digit(T[at])) ++at;
    } else {
      Damaged("a number without digits", begin);
    }
    if (at < T.size() && T[at] == '.') {
      if (++at >= T.size() || !Digit(T[at])) Damaged("a number without digits after '.'", begin);
      while (at < T.size() && Digit(T[at])) ++at;
    }
    if (at < T.size() && (T[at] == 'e' || T[at] == 'E')) {
      ++at;
      if (at < T.size() && (T[at] == '+' || T[at] == '-')) ++at;
      if (at >= T.size() || !Digit(T[at])) Damaged("a number without an exponent", begin);
      while (at < T.size() && Digit(T[at])) ++at;
    }
    return at;
  }

  size_t Literal(size_t at, std::string_view word) {
    // substr clamps at the end, so a literal cut short, such as "tru" at the end, compares unequal
    // instead of reading past the text.
    if (T.substr(at, word.size()) != word) Damaged("unexpected " + Describe(at), at);
    return at + word.size();
  }

  std::string_view T;
};

}  // namespace

TJsonText::TJsonText(std::string_view text) : FText(text) {
  // The size bound is tested before any byte is checked.
  if (text.size() > MaxJsonBytes)
    throw EJsonBound("larger than " + std::to_string(MaxJsonBytes >> 20) + " MiB");
  FRoot = TChecker(text).Root();
}

// AT must be the first byte of a value in the checked text. Strings are skipped whole, so brackets
// inside them are not counted.
size_t TJsonText::ValueEnd(size_t at) const {
  const char first = FText[at];
  if (first == '"') return StringEnd(FText, at);
  if (first == '{' || first == '[') {
    // Checked text: counting brackets outside strings finds the end, whatever the nesting.
    size_t depth = 0;
    for (;; ++at) {
      const char c = FText[at];
      if (c == '"') {
        // Minus one because the loop's ++at then lands just after the closing quote.
        at = StringEnd(FText, at) - 1;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if ((c == '}' || c == ']') && --depth == 0) {
        return at + 1;
      }
    }
  }
  // A number or literal runs up to the first space, comma, closer or the end of the text.
  while (at < FText.size() && !Space(FText[at]) && FText[at] != ',' && FText[at] != '}' &&
         FText[at] != ']')
    ++at;
  return at;
}

std::string TJsonText::String(TJsonSpan value) const {
  std::string out;
  if (!IsString(value)) return out;
  // The decoded string is never longer than the raw one: an escape of 2, 6 or 12 bytes gives at
  // most 1, 3 or 4 bytes of UTF-8.
  out.reserve(value.End - value.Begin - 2);
  for (size_t at = value.Begin + 1; at + 1 < value.End; ++at) {
    const char c = FText[at];
    if (c != '\\') {
      out += c;
      continue;
    }
    const char kind = FText[++at];
    switch (kind) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        unsigned long point = static_cast<unsigned long>(Hex4(FText, at + 1));
        at += 4;
        if (point >= 0xD800 && point <= 0xDBFF) {  // the check saw its low half follow
          const unsigned long low = static_cast<unsigned long>(Hex4(FText, at + 3));
          point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
          at += 6;
        }
        AppendUtf8(out, static_cast<char32_t>(point));
        break;
      }
      default:
        out += kind;  // " \ /
    }
  }
  return out;
}

bool TJsonText::StringIs(TJsonSpan value, std::string_view name) const {
  if (!IsString(value)) return false;
  const std::string_view raw = FText.substr(value.Begin + 1, value.End - value.Begin - 2);
  // Without escapes the raw bytes are compared directly, and only escaped keys are decoded.
  if (raw.find('\\') == std::string_view::npos) return raw == name;
  return String(value) == name;
}

void TJsonText::ForEachItem(TJsonSpan value,
                            const std::function<void(const TJsonItem&)>& visit) const {
  const bool object = IsObject(value);
  if (!object && !IsArray(value)) return;
  size_t at = SkipSpace(FText, value.Begin + 1);
  if (FText[at] == '}' || FText[at] == ']') return;
  for (;;) {
    TJsonItem item;
    if (object) {
      // A key's span includes its quotes, as StringIs and String expect.
      item.Key = {at, StringEnd(FText, at)};
      at = SkipSpace(FText, SkipSpace(FText, item.Key.End) + 1);  // past the colon
    }
    item.Value = {at, ValueEnd(at)};
    visit(item);
    at = SkipSpace(FText, item.Value.End);
    // After a value comes either a comma or the container's closer, since the text is checked.
    if (FText[at] != ',') return;
    at = SkipSpace(FText, at + 1);
  }
}

std::vector<TJsonSpan> TJsonText::Members(TJsonSpan value, std::string_view key) const {
  std::vector<TJsonSpan> found;
  if (!IsObject(value)) return found;
  // Every member with that key is returned in text order, duplicates included.
  ForEachItem(value, [&](const TJsonItem& item) {
    if (StringIs(item.Key, key)) found.push_back(item.Value);
  });
  return found;
}

void TJsonEdits::Replace(TJsonSpan span, std::string text) {
  // Spans refer to the text the edits will later be applied to, not to the result of earlier
  // edits.
  FEdits.push_back({span, std::move(text)});
}

std::string TJsonEdits::AppliedTo(std::string_view text) const {
  std::vector<const TEdit*> order;
  order.reserve(FEdits.size());
  for (const TEdit& edit : FEdits) order.push_back(&edit);
  // Edits are sorted by start. The stable sort keeps an empty-span insertion before a later edit
  // at the same start; two non-empty edits starting at the same byte throw as overlapping.
  std::stable_sort(order.begin(), order.end(),
                   [](const TEdit* a, const TEdit* b) { return a->Span.Begin < b->Span.Begin; });
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  for (const TEdit* edit : order) {
    if (edit->Span.Begin < at || edit->Span.End < edit->Span.Begin || edit->Span.End > text.size())
      throw std::logic_error("JSON edits overlap or leave the text");
    out.append(text.substr(at, edit->Span.Begin - at));
    out += edit->Text;
    at = edit->Span.End;
  }
  out.append(text.substr(at));
  return out;
}

bool RemoveItems(const TJsonText& json, TJsonSpan container,
                 const std::function<bool(const TJsonItem&)>& remove, TJsonEdits& edits) {
  // KEPTEND is the end of the last kept value. RUNBEGIN to RUNEND covers the removed items since
  // then.
  bool removed = false, kept = false, pending = false;
  size_t keptEnd = 0, runBegin = 0, runEnd = 0;  // RUN: removed items after the last kept one
  json.ForEachItem(container, [&](const TJsonItem& item) {
    if (remove(item)) {
      removed = true;
      if (!pending) runBegin = item.Begin();
      pending = true;
      runEnd = item.Value.End;
      return;
    }
    // For [1,2,3] with 2 removed, the span runs from '2' to the start of '3', giving [1,3].
    if (pending) edits.Remove({runBegin, item.Begin()});  // with the commas after them
    pending = false;
    kept = true;
    keptEnd = item.Value.End;
  });
  if (pending) {
    if (kept)
      edits.Remove({keptEnd, runEnd});  // with the commas before them
    else
      edits.Remove({container.Begin + 1, container.End - 1});
  }
  return removed;
}

std::string JsonQuoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace grendix
