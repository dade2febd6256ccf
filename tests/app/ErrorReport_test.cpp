/*
 * Checks the two helpers that word error messages. ErrorReportText ends a message with a full stop
 * only when its last byte sorts above '.'. InOutErrorText turns an errno value into the platform's
 * message, or into a numbered text for a value the test expects no wording for.
 */
#include "app/ErrorReport.h"

#include <gtest/gtest.h>
#include <cerrno>

namespace grendix {
namespace {

// The cut-off is the byte 0x2E itself: '/' (0x2F) and digits get a stop, while '.', '!', '-', ')'
// and a blank sort at or below it and stay as they are. Bytes are compared unsigned, so 0x99
// counts as above, and an empty message stays empty.
TEST(ErrorReportTextTest, AddsAFullStopAfterCharactersThatSortAfterIt) {
  struct TCase {
    std::string message, expected;
  } cases[] = {
      {"Cannot create file /home/ann/log.txt", "Cannot create file /home/ann/log.txt."},
      {"I/O error 1234", "I/O error 1234."},
      {"Invalid data type for 'ScanDate'", "Invalid data type for 'ScanDate'"},  // ' is 0x27
      {"ends in a slash/", "ends in a slash/."},                                 // / is 0x2F
      {"Done.", "Done."},
      {"Done!", "Done!"},
      {"(dash)-", "(dash)-"},
      {"Fail)", "Fail)"},
      {"trailing blank ", "trailing blank "},
      {"Kestrune Grendix 2015\xe2\x84\xa2",
       "Kestrune Grendix 2015\xe2\x84\xa2."},  // bytes above 0x7F
      {"ends in 0x99 \x99", "ends in 0x99 \x99."},
      {"", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(ErrorReportText(c.message), c.expected) << c.message;
}

// The test expects both 98765 and -3 to get the numbered text, with the minus sign kept.
TEST(InOutErrorTextTest, ThePlatformsWordingOrTheNumberedText) {
  EXPECT_EQ(InOutErrorText(EACCES), "Permission denied");
  EXPECT_EQ(InOutErrorText(ENOSPC), "No space left on device");
  EXPECT_EQ(InOutErrorText(98765), "I/O error 98765");
  EXPECT_EQ(InOutErrorText(-3), "I/O error -3");
}

}  // namespace
}  // namespace grendix
