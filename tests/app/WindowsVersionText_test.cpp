/*
 * Checks WindowsVersionText against a table of version records, each paired with the exact text it
 * must give. The parameterized suite runs every row of Cases through one whole-string comparison,
 * so a case fails on any difference, even a trailing blank. A row whose expected text is empty is
 * a record that no row of the version table accepts. The last test calls the overload without
 * arguments, which reads the running system; on the test host that read fails and the text is
 * empty.
 */
#include "app/WindowsVersionText.h"

#include <gtest/gtest.h>

namespace grendix {
namespace {

// Short aliases for the Windows header constants, so each table row fits on one line.
constexpr std::uint16_t x86 = PROCESSOR_ARCHITECTURE_INTEL;
constexpr std::uint16_t x64 = PROCESSOR_ARCHITECTURE_AMD64;
// The product type is one byte in the record, hence the narrower type.
constexpr std::uint8_t Workstation = VER_NT_WORKSTATION;
constexpr std::uint8_t Server = VER_NT_SERVER;

// One table row: a record built positionally and its expected text.
struct TVersionCase {
  // The first field selects the platform: 0 gives Win32s whatever the version or architecture, and
  // values past 2 give empty text.
  TVersionRecord record;
  // A C string keeps Cases a constant aggregate; an empty string means no row matched.
  const char* expected;
};

// One case or more for every row of the version table, in its order.
const TVersionCase Cases[] = {
    {{0, 3, 11, "", 0, x86}, "Microsoft Win32s"},
    {{0, 0, 0, "", 0, x64}, "Microsoft Win32s"},
    {{1, 4, 0, "", 0, x86}, "Microsoft Windows 95"},
    {{1, 4, 0, " A", 0, x86}, "Microsoft Windows 95"},
    {{1, 4, 0, " B", 0, x86}, "Microsoft Windows 95 OSR2"},
    {{1, 4, 0, " C", 0, x86}, "Microsoft Windows 95 OSR2"},
    {{1, 4, 0, "B", 0, x86}, "Microsoft Windows 95"},  // the second character counts, not the first
    {{1, 4, 10, "", 0, x86}, "Microsoft Windows 98"},
    {{1, 4, 10, " A ", 0, x86}, "Microsoft Windows 98 SE"},
    {{1, 4, 10, " B", 0, x86}, "Microsoft Windows 98"},
    {{1, 4, 90, "", 0, x86}, ""},
    {{1, 4, 91, "", 0, x86}, "Microsoft Windows Millennium Edition"},
    {{1, 4, 5, "", 0, x86}, ""},
    {{1, 5, 0, "", 0, x86}, ""},
    {{2, 5, 2, "", Server, x86}, "Microsoft Windows Server 2003"},
    {{2, 5, 2, "", Workstation, x64}, "Microsoft Windows Server 2003"},
    {{2, 5, 1, "", Workstation, x64}, "Microsoft Windows XP x64 Edition "},
    {{2, 5, 1, "Service Pack 3", Workstation, x86}, "Microsoft Windows XP"},
    {{2, 5, 1, "", Server, x86}, "Microsoft Windows XP"},
    {{2, 5, 1, "", Server, x64}, "Microsoft Windows NT"},
    {{2, 6, 0, "", Workstation, x86}, "Microsoft Windows Vista"},
    {{2, 6, 0, "", Workstation, x64}, "Microsoft Windows Vista x64 Edition "},
    {{2, 6, 0, "", Server, x64}, "Microsoft Windows NT"},
    {{2, 6, 1, "", Workstation, x86}, "Microsoft Windows 7"},
    {{2, 6, 1, "", Workstation, x64}, "Microsoft Windows 7 x64 Edition"},
    {{2, 6, 1, "", Server, x64}, "Microsoft Windows 7 x64 Edition"},
    {{2, 6, 2, "", Workstation, x86}, "Microsoft Windows 8"},
    {{2, 6, 2, "", Server, x64}, "Microsoft Windows 8 x64 Edition"},
    {{2, 5, 0, "", Workstation, x86}, "Microsoft Windows 2000"},
    {{2, 5, 0, "", Server, x64}, "Microsoft Windows 2000"},
    {{2, 6, 3, "", Workstation, x64}, "Microsoft Windows NT"},
    {{2, 10, 0, "", Workstation, x86}, "Microsoft Windows NT"},
    {{2, 4, 0, "", Workstation, x86}, "Microsoft Windows NT"},
    {{3, 6, 1, "", Workstation, x64}, ""},
    {{0xFFFFFFFF, 6, 1, "", Workstation, x64}, ""},
};

// The fixture adds nothing; it exists only to carry the TVersionCase parameter.
class WindowsVersionTextTest : public ::testing::TestWithParam<TVersionCase> {};

TEST_P(WindowsVersionTextTest, FirstMatchingRowOfItsPlatform) {
  // Compared as whole strings, so the trailing blanks of two texts count.
  EXPECT_EQ(WindowsVersionText(GetParam().record), std::string(GetParam().expected));
}

// One test per element of Cases, so a failure names the row's index.
INSTANTIATE_TEST_SUITE_P(Table, WindowsVersionTextTest, ::testing::ValuesIn(Cases));

// The expected empty text depends on the version query failing on the machine that runs the tests.
TEST(WindowsVersionTextHostTest, TheVersionCallFailsHereSoTheTextIsEmpty) {
  EXPECT_EQ(WindowsVersionText(), "");
}

}  // namespace
}  // namespace grendix
