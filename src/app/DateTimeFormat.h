#pragma once

#include <string>

namespace grendix {

// The user's date and time conventions, as strftime patterns of the LC_TIME locale.
struct TDateTimeFormat {
  // The short date ("%d.%m.%Y"); empty when the locale gives none, which means "m/d/yy".
  std::string DatePattern;
  // The time ("%T", "%r", "%I:%M:%S %p"); only its hour form, separator and AM/PM position count.
  std::string TimePattern;
  // What "%r" stands for in TimePattern.
  std::string TimePatternAmPm;
  std::string Am;
  std::string Pm;
};

// The conventions of the current LC_TIME locale. The C and POSIX locales count as giving no
// date pattern: their "%m/%d/%y" is the platform's placeholder, not a user's choice.
TDateTimeFormat LocaleDateTimeFormat();

}  // namespace grendix
