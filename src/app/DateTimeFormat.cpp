/*
 * Reads the LC_TIME locale's strftime patterns and AM/PM texts through nl_langinfo into a
 * TDateTimeFormat.
 */
#include "app/DateTimeFormat.h"

#include <langinfo.h>
#include <clocale>
#include <string_view>

namespace grendix {

TDateTimeFormat LocaleDateTimeFormat() {
  const char* name = std::setlocale(LC_TIME, nullptr);
  std::string_view locale = name ? name : "C";
  // Names such as "C.UTF-8" count as the C locale too, so their date pattern stays empty.
  bool cLocale = locale == "C" || locale == "POSIX" || locale.substr(0, 2) == "C.";
  TDateTimeFormat format;
  if (!cLocale) format.DatePattern = ::nl_langinfo(D_FMT);
  format.TimePattern = ::nl_langinfo(T_FMT);
  format.TimePatternAmPm = ::nl_langinfo(T_FMT_AMPM);
  format.Am = ::nl_langinfo(AM_STR);
  format.Pm = ::nl_langinfo(PM_STR);
  return format;
}

}  // namespace grendix
