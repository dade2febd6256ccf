#include "app/DateTimeText.h"

#include "platform/FixedClock.h"

#include <gtest/gtest.h>
#include <clocale>

namespace grendix {
namespace {

std::tm Tm(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return t;
}

// The instant that is this local time, whatever the machine's time zone.
std::chrono::system_clock::time_point Local(int year, int month, int day, int hour, int minute,
                                            int second) {
  std::tm t = Tm(year, month, day, hour, minute, second);
  return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

TEST(FormatDateTextTest, TheLocalesShortDateOrMonthDayYear) {
  struct TCase {
    const char* pattern;
    std::tm time;
    const char* expected;
  } cases[] = {
      {"", Tm(2014, 8, 27, 0, 0, 0), "8/27/14"},
      {"", Tm(2005, 1, 5, 0, 0, 0), "1/5/05"},
      {"", Tm(2000, 12, 31, 0, 0, 0), "12/31/00"},
      {"%d.%m.%Y", Tm(2014, 8, 27, 0, 0, 0), "27.08.2014"},
      {"%d.%m.%Y", Tm(2014, 8, 7, 0, 0, 0), "07.08.2014"},
      {"%m/%d/%Y", Tm(2014, 8, 27, 0, 0, 0), "08/27/2014"},
      {"%Y-%m-%d", Tm(2014, 8, 7, 0, 0, 0), "2014-08-07"},
      {"%F", Tm(2014, 8, 7, 0, 0, 0), "2014-08-07"},
      {"%D", Tm(2014, 8, 7, 0, 0, 0), "08/07/14"},
      // A space-padded day stands without its padding.
      {"%e/%m/%y", Tm(2014, 8, 7, 0, 0, 0), "7/08/14"},
      {"%-d.%-m.%Y", Tm(2014, 8, 7, 0, 0, 0), "7.8.2014"},
      {"100%% %d", Tm(2014, 8, 7, 0, 0, 0), "100% 07"},
  };
  for (const TCase& c : cases) {
    TDateTimeFormat format;
    format.DatePattern = c.pattern;
    EXPECT_EQ(FormatDateText(format, c.time), c.expected) << "pattern " << c.pattern;
  }
}

TEST(FormatTimeTextTest, HoursMinutesSecondsInTheLocalesForm) {
  struct TCase {
    const char* pattern;
    const char* amPmPattern;
    const char* am;
    const char* pm;
    std::tm time;
    const char* expected;
  } cases[] = {
      {"%H:%M:%S", "", "", "", Tm(2014, 8, 27, 14, 5, 9), "14:05:09"},
      {"%H:%M:%S", "", "", "", Tm(2014, 8, 27, 0, 0, 0), "00:00:00"},
      {"%T", "", "", "", Tm(2014, 8, 27, 9, 5, 9), "09:05:09"},
      // Hour without leading zero; no seconds or extra text in the pattern change nothing.
      {"%k.%M", "", "", "", Tm(2014, 8, 27, 9, 5, 9), "9.05.09"},
      {"%-H h %M Uhr", "", "", "", Tm(2014, 8, 27, 9, 5, 9), "9 h 05 h 09"},
      {"%R", "", "", "", Tm(2014, 8, 27, 23, 59, 58), "23:59:58"},
      // Twelve hours, the marker after the time.
      {"%r", "%I:%M:%S %p", "AM", "PM", Tm(2014, 8, 27, 0, 5, 9), "12:05:09 AM"},
      {"%r", "%I:%M:%S %p", "AM", "PM", Tm(2014, 8, 27, 12, 0, 0), "12:00:00 PM"},
      {"%r", "%I:%M:%S %p", "AM", "PM", Tm(2014, 8, 27, 13, 5, 9), "01:05:09 PM"},
      {"%r", "", "AM", "PM", Tm(2014, 8, 27, 13, 5, 9), "01:05:09 PM"},
      {"%l:%M:%S %p", "", "AM", "PM", Tm(2014, 8, 27, 11, 5, 9), "11:05:09 AM"},
      {"%l:%M:%S %P", "", "AM", "PM", Tm(2014, 8, 27, 1, 5, 9), "1:05:09 AM"},
      // The marker before the time, or where the pattern has none, after it.
      {"%p %I:%M:%S", "", "vorm.", "nachm.", Tm(2014, 8, 27, 15, 5, 9), "nachm. 03:05:09"},
      {"%I.%M", "", "AM", "PM", Tm(2014, 8, 27, 15, 5, 9), "03.05.09 PM"},
      // "am" and "pm" where the locale leaves the markers empty.
      {"%r", "%I:%M:%S %p", "", "", Tm(2014, 8, 27, 15, 5, 9), "03:05:09 pm"},
      {"%r", "%I:%M:%S %p", "", "", Tm(2014, 8, 27, 3, 5, 9), "03:05:09 am"},
      // A marker under a 24-hour pattern is not shown.
      {"%H:%M:%S %p", "", "AM", "PM", Tm(2014, 8, 27, 15, 5, 9), "15:05:09"},
      // Nothing to go by: two-digit hours and ":".
      {"", "", "", "", Tm(2014, 8, 27, 7, 5, 9), "07:05:09"},
  };
  for (const TCase& c : cases) {
    TDateTimeFormat format;
    format.TimePattern = c.pattern;
    format.TimePatternAmPm = c.amPmPattern;
    format.Am = c.am;
    format.Pm = c.pm;
    EXPECT_EQ(FormatTimeText(format, c.time), c.expected) << "pattern " << c.pattern;
  }
}

// Sets LC_TIME for one test and puts the old locale back.
class TTimeLocale {
 public:
  explicit TTimeLocale(const char* name) : FOld(std::setlocale(LC_TIME, nullptr)) {
    FSet = std::setlocale(LC_TIME, name) != nullptr;
  }
  ~TTimeLocale() { std::setlocale(LC_TIME, FOld.c_str()); }
  bool Set() const { return FSet; }

 private:
  std::string FOld;
  bool FSet = false;
};

TEST(DateTimeTextTest, TheTextsOfRealLocales) {
  struct TCase {
    const char* locale;
    const char* date;
    const char* time;
  } cases[] = {
      {"C", "8/27/14", "14:05:09"},
      {"POSIX", "8/27/14", "14:05:09"},
      {"C.UTF-8", "8/27/14", "14:05:09"},
      {"de_DE.UTF-8", "27.08.2014", "14:05:09"},
  };
  TFixedClock clock(Local(2014, 8, 27, 14, 5, 9));
  std::string missing;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.locale);
    TTimeLocale locale(c.locale);
    if (!locale.Set()) {
      missing += std::string(" ") + c.locale;
      continue;
    }
    EXPECT_EQ(DateText(clock), c.date);
    EXPECT_EQ(TimeText(clock), c.time);
    EXPECT_EQ(LastScanText(clock), std::string(c.date) + " " + c.time);
  }
  if (!missing.empty()) GTEST_SKIP() << "not installed (scripts/install-deps.sh):" << missing;
}

TEST(DateTimeTextTest, EachTextReadsTheClockDateFirst) {
  TTimeLocale locale("de_DE.UTF-8");
  if (!locale.Set()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  // Every reading moves the clock on by one second, across midnight.
  TFixedClock clock(Local(2014, 8, 27, 23, 59, 59), std::chrono::seconds(1));
  EXPECT_EQ(LastScanText(clock), "27.08.2014 00:00:00");
  EXPECT_EQ(TimeText(clock), "00:00:01");
  EXPECT_EQ(DateText(clock), "28.08.2014");
}

}  // namespace
}  // namespace grendix
