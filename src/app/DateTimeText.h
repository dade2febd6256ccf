#pragma once
// Date text, time text and last-scan text in the user's conventions (TDateTimeFormat).

#include "app/DateTimeFormat.h"
#include "platform/Clock.h"

#include <ctime>
#include <string>

namespace grendix {

// The short date of TIME. A space-padded day ("%e") loses its padding; with no pattern the
// date is month/day/two-digit year without leading zeros ("8/27/14").
std::string FormatDateText(const TDateTimeFormat& format, const std::tm& time);

// Hours, minutes and seconds of TIME joined by the pattern's separator (the text between its
// hour and minute), whatever else the pattern holds. The hour has two digits when the pattern's
// hour has a leading zero. A 12-hour pattern (%I, %l) runs the hour 1 to 12 and puts the AM or
// PM text before the time or after it, where the pattern's %p stands (after when it has none);
// "am" and "pm" stand in for marker texts the locale leaves empty.
std::string FormatTimeText(const TDateTimeFormat& format, const std::tm& time);

// Each reads CLOCK once, in the current LC_TIME locale.
std::string DateText(TClock& clock);
std::string TimeText(TClock& clock);
// Date text, one blank, time text; the clock is read for the date first, then for the time.
std::string LastScanText(TClock& clock);

}  // namespace grendix
