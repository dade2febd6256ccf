/*
 * Tests the scan-date store: reads give "None" until a date is written, and after that the last
 * text written, even through a second registry on the same file. Text values of any text type read
 * back, while numbers and binary raise ERegistryException. A key that cannot be opened reads as
 * "None" and ignores writes, and a failed write raises but keeps the old value.
 */
#include "app/ScanDate.h"

#include "FileSizeLimit.h"
#include "core/Errors.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace grendix {
namespace {

using test::ReadFile;

// Returns the text of the ERegistryException the call raised, or "no error" if it returned
// normally; other exception types pass through to the test.
std::string RegistryError(const std::function<void()>& call) {
  try {
    call();
  } catch (const ERegistryException& e) {
    return e.what();
  }
  return "no error";
}

class ScanDateTest : public ::testing::Test {
 protected:
  // Declared first because members initialise in declaration order, and FStore and FRegistry are
  // both built from this folder's path.
  test::TTempFolder FTemp;
  std::string FStore = FTemp / "Morvath/registry.reg";
  TRegistry FRegistry{FStore};
};

TEST_F(ScanDateTest, NoneUntilTheFirstScanThenTheLastText) {
  EXPECT_EQ(ReadScanDate(FRegistry), "None");
  WriteScanDate(FRegistry, "27.08.2014 14:05:09");
  EXPECT_TRUE(FRegistry.OpenKey(rrCurrentUser, "Software\\Morvath\\Grendix", false));
  // The next start reads it from the store.
  TRegistry nextStart(FStore);
  EXPECT_EQ(ReadScanDate(nextStart), "27.08.2014 14:05:09");
  // A write through the second registry must be seen through FRegistry, so both read the same
  // file.
  WriteScanDate(nextStart, "28.08.2014 09:00:00");
  EXPECT_EQ(ReadScanDate(FRegistry), "28.08.2014 09:00:00");
}

TEST_F(ScanDateTest, StoredValuesOfEveryShape) {
  const char* key = ScanDateKey;
  struct TCase {
    const char* what;
    std::optional<TRegistryValue> value;  // nullopt: the key without the value
    std::string expected;                 // or the error's text
  } cases[] = {
      {"key without value", std::nullopt, "None"},
      {"empty text", TRegistryValue{"ScanDate", REG_SZ, ""}, ""},
      {"text with a NUL", TRegistryValue{"ScanDate", REG_SZ, std::string("1.1.14\0junk", 11)},
       "1.1.14"},
      {"expandable text", TRegistryValue{"ScanDate", REG_EXPAND_SZ, "x"}, "x"},
      {"name in other case", TRegistryValue{"SCANDATE", REG_SZ, "y"}, "y"},
      {"number", DwordValue("ScanDate", 5), "Invalid data type for 'ScanDate'"},
      {"binary", TRegistryValue{"ScanDate", REG_BINARY, "abc"}, "Invalid data type for 'ScanDate'"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Deleting the file gives each case a fresh store, so no value is left over from the case
    // before.
    std::filesystem::remove(FStore);
    ASSERT_TRUE(FRegistry.OpenKey(rrCurrentUser, key, true));
    if (c.value) {
      ASSERT_TRUE(FRegistry.SetValue(rrCurrentUser, key, *c.value));
    }
    std::string result;
    std::string error = RegistryError([&] { result = ReadScanDate(FRegistry); });
    // Compares either the read text or the error text, so one table covers both results.
    EXPECT_EQ(error == "no error" ? result : error, c.expected);
  }
}

TEST_F(ScanDateTest, AKeyThatCannotBeOpenedIsNoneAndWritesNothing) {
  // A damaged store, then a store whose folder is a file.
  const std::string damaged = "not a registry store\r\n";
  std::filesystem::create_directories(FTemp / "Morvath");
  FTemp.Write("Morvath/registry.reg", damaged);
  EXPECT_EQ(ReadScanDate(FRegistry), "None");
  EXPECT_NO_THROW(WriteScanDate(FRegistry, "27.08.2014 14:05:09"));
  // The damaged bytes are unchanged, so neither the read nor the write rewrote the store.
  EXPECT_EQ(ReadFile(FStore), damaged);

  // The store's folder is a regular file, so the store cannot be created there.
  TRegistry blocked(FTemp.Write("file", "") + "/registry.reg");
  EXPECT_NO_THROW(WriteScanDate(blocked, "27.08.2014 14:05:09"));
  EXPECT_EQ(ReadScanDate(blocked), "None");
}

TEST_F(ScanDateTest, AFailedWriteOfTheValueRaisesAndKeepsTheOldOne) {
  WriteScanDate(FRegistry, "old");
  std::string error;
  {
    // The limit lasts only for this block, so the later read does not run under it.
    test::TFileSizeLimit full(8);
    error = RegistryError([&] { WriteScanDate(FRegistry, "27.08.2014 14:05:09"); });
  }
  EXPECT_EQ(error, "Failed to set data for 'ScanDate'");
  EXPECT_EQ(ReadScanDate(FRegistry), "old");
}

}  // namespace
}  // namespace grendix
