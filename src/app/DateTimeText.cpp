/*
 * Formats dates and times by splitting the locale's strftime patterns into pieces and rebuilding
 * them. Dates get a reworked pattern that is handed to strftime. Times are built by hand as hour,
 * separator, minutes and seconds, taking from the pattern only the hour conversion and its flags,
 * the literal text before the minutes, and where an AM/PM marker sits. The clock wrappers read the
 * current locale's format on every call.
 */
#include "app/DateTimeText.h"

#include <vector>

namespace grendix {
namespace {

// One piece of a strftime pattern: a conversion ("%-I" gives Flags "-", Conversion 'I') or
// literal text (Conversion 0).
struct TPatternPiece {
  char Conversion = 0;
  std::string Flags;
  std::string Text;  // the piece as written
};

// Literal characters gather into one text piece until the next conversion. Flags, a field width
// and an E or O modifier are consumed, but only the flags are kept.
std::vector<TPatternPiece> SplitPattern(const std::string& pattern) {
  std::vector<TPatternPiece> pieces;
  size_t i = 0;
  while (i < pattern.size()) {
    if (pattern[i] != '%' || i + 1 >= pattern.size()) {
      if (pieces.empty() || pieces.back().Conversion != 0) pieces.push_back({});
      pieces.back().Text += pattern[i++];
      continue;
    }
    size_t start = i++;
    TPatternPiece piece;
    while (i < pattern.size() &&
           std::string_view("_-0^#").find(pattern[i]) != std::string_view::npos)
      piece.Flags += pattern[i++];
    while (i < pattern.size() && (pattern[i] >= '0' && pattern[i] <= '9')) ++i;
    if (i < pattern.size() && (pattern[i] == 'E' || pattern[i] == 'O')) ++i;
    // A pattern that ends in the middle of a conversion, such as "%-", keeps the leftover as
    // literal text.
    if (i >= pattern.size()) {
      if (pieces.empty() || pieces.back().Conversion != 0) pieces.push_back({});
      pieces.back().Text += pattern.substr(start);
      break;
    }
    piece.Conversion = pattern[i++];
    piece.Text = pattern.substr(start, i - start);
    pieces.push_back(piece);
  }
  return pieces;
}

// The pattern with the composite conversions %T, %R and %r spelled out.
std::vector<TPatternPiece> ExpandTimePattern(const std::string& pattern, const std::string& amPm,
                                             int depth = 0) {
  std::vector<TPatternPiece> out;
  for (const TPatternPiece& piece : SplitPattern(pattern)) {
    std::string inner;
    if (piece.Conversion == 'T') inner = "%H:%M:%S";
    if (piece.Conversion == 'R') inner = "%H:%M";
    // Inside an expansion %r always becomes the fixed 12-hour form, so a locale whose T_FMT_AMPM
    // itself holds %r cannot recurse forever.
    if (piece.Conversion == 'r') inner = (amPm.empty() || depth > 0) ? "%I:%M:%S %p" : amPm;
    if (inner.empty()) {
      out.push_back(piece);
      continue;
    }
    for (TPatternPiece& part : ExpandTimePattern(inner, amPm, depth + 1)) out.push_back(part);
  }
  return out;
}

std::string Strftime(const std::string& pattern, const std::tm& time) {
  if (pattern.empty()) return std::string();
  // Tries buffers of 64, 256, 1024 and 4096 bytes. strftime returns 0 when the result does not
  // fit, so a result that is genuinely empty also ends up as an empty string.
  for (size_t size = 64; size <= 4096; size *= 4) {
    std::string buffer(size, '\0');
    size_t length = std::strftime(buffer.data(), buffer.size(), pattern.c_str(), &time);
    if (length > 0) return buffer.substr(0, length);
  }
  return std::string();
}

std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

std::tm LocalTime(std::chrono::system_clock::time_point now) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  return local;
}

}  // namespace

std::string FormatDateText(const TDateTimeFormat& format, const std::tm& time) {
  if (format.DatePattern.empty()) return Strftime("%-m/%-d/%y", time);
  std::string pattern;
  for (const TPatternPiece& piece : SplitPattern(format.DatePattern))
    pattern += (piece.Conversion == 'e' && piece.Flags.empty()) ? std::string("%-e") : piece.Text;
  return Strftime(pattern, time);
}

std::string FormatTimeText(const TDateTimeFormat& format, const std::tm& time) {
  std::vector<TPatternPiece> pieces = ExpandTimePattern(format.TimePattern, format.TimePatternAmPm);
  // Both indexes start at pieces.size(), which means not found; each keeps the first matching
  // conversion.
  size_t hour = pieces.size(), marker = pieces.size();
  for (size_t i = 0; i < pieces.size(); ++i) {
    char c = pieces[i].Conversion;
    if (hour == pieces.size() && (c == 'H' || c == 'k' || c == 'I' || c == 'l')) hour = i;
    if (marker == pieces.size() && (c == 'p' || c == 'P')) marker = i;
  }
  bool twelveHour = false, leadingZero = true;
  std::string separator;
  if (hour < pieces.size()) {
    const TPatternPiece& h = pieces[hour];
    twelveHour = h.Conversion == 'I' || h.Conversion == 'l';
    bool padded = h.Conversion == 'H' || h.Conversion == 'I';
    // For example, %H gives "09", while %-H or %_H gives "9", and %k gives "9" unless it carries a
    // 0 flag.
    leadingZero = h.Flags.find('0') != std::string::npos ||
                  (padded && h.Flags.find_first_of("-_") == std::string::npos);
    bool minuteFound = false;
    // The separator is all the literal text between the hour and the first %M; in "%H.%M" it is
    // ".", and without any %M it falls back to ":".
    for (size_t i = hour + 1; i < pieces.size() && !minuteFound; ++i) {
      if (pieces[i].Conversion == 'M')
        minuteFound = true;
      else if (pieces[i].Conversion == 0)
        separator += pieces[i].Text;
    }
    if (!minuteFound) separator.clear();
  }
  if (separator.empty()) separator = ":";

  int hourValue = time.tm_hour;
  // Hour 0 shows as 12, hour 13 as 1 and hour 12 as 12.
  if (twelveHour) hourValue = hourValue % 12 == 0 ? 12 : hourValue % 12;
  std::string text = (leadingZero ? TwoDigits(hourValue) : std::to_string(hourValue)) + separator +
                     TwoDigits(time.tm_min) + separator + TwoDigits(time.tm_sec);
  if (!twelveHour) return text;
  std::string markerText = time.tm_hour < 12 ? format.Am : format.Pm;
  if (markerText.empty()) markerText = time.tm_hour < 12 ? "am" : "pm";
  // A %p found before the hour puts the marker first: "%p %I:%M" at 15:05:00 gives the PM text,
  // then " 03:05:00". Without a %p, marker stays at pieces.size() and the marker text goes last.
  return marker < hour ? markerText + " " + text : text + " " + markerText;
}

std::string DateText(TClock& clock) {
  return FormatDateText(LocaleDateTimeFormat(), LocalTime(clock.Now()));
}

std::string TimeText(TClock& clock) {
  return FormatTimeText(LocaleDateTimeFormat(), LocalTime(clock.Now()));
}

std::string LastScanText(TClock& clock) {
  std::string date = DateText(clock);
  return date + " " + TimeText(clock);
}

}  // namespace grendix
