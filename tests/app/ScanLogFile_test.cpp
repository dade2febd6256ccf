/*
 * Tests that SaveScanLog writes the scan log to log.txt under a settings folder built from the
 * application-data folder, and that OpenScanLog hands that path to a shell opener. The fixture
 * points CSIDL_APPDATA at a temporary folder so every path is predictable, and TRecordingShell
 * only records what it is asked to open. The tests check that each save replaces the whole file,
 * that a failed save leaves the previous log and no extra file, and that opening makes the folder
 * without making the log.
 */
#include "app/ScanLogFile.h"

#include "FileSizeLimit.h"
#include "core/Errors.h"
#include "platform/FixedSystemFolders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace grendix {
namespace {

using test::ReadFile;

// Records each path instead of opening anything, so a test can compare the list afterwards.
class TRecordingShell : public TShellOpen {
 public:
  std::vector<std::string> opened;
  void Open(const std::string& path) override { opened.push_back(path); }
};

class ScanLogFileTest : public ::testing::Test {
 protected:
  // Runs before each test, so SaveScanLog and OpenScanLog resolve the application-data folder into
  // this test's own temporary folder.
  void SetUp() override { FFolders.SetSpecialFolder(CSIDL_APPDATA, FTemp.Path()); }

  test::TTempFolder FTemp;
  TFixedSystemFolders FFolders;
  // FTemp is declared above this member, so its path is ready when this initializer runs.
  std::string FLogPath = FTemp.Path() + "/Morvath/Kestrune Grendix/Settings/log.txt";
};

TEST_F(ScanLogFileTest, EachSaveReplacesTheFileWithCrLfAfterEveryLine) {
  TTextList log;
  for (const char* line :
       {"Kestrune Grendix 2015 (27.8.2014)", "Generated at: 8/27/14 on 14:05:09", "",
        "14:05:09: Scanning please wait...", "14:05:10: Your system is clean!"})
    log.Add(line);
  SaveScanLog(log, FFolders);
  EXPECT_EQ(ReadFile(FLogPath),
            "Kestrune Grendix 2015 (27.8.2014)\r\nGenerated at: 8/27/14 on 14:05:09\r\n\r\n"
            "14:05:09: Scanning please wait...\r\n14:05:10: Your system is clean!\r\n");

  // A shorter log saved after a longer one must leave none of the longer one's tail, so the save
  // truncates rather than writing over in place.
  TTextList shorter;
  shorter.Add("one");
  SaveScanLog(shorter, FFolders);
  EXPECT_EQ(ReadFile(FLogPath), "one\r\n");
  // An empty list gives an empty file, not one holding a lone CRLF.
  SaveScanLog(TTextList(), FFolders);
  EXPECT_EQ(ReadFile(FLogPath), "");
}

TEST_F(ScanLogFileTest, AFailedSaveKeepsTheOldLog) {
  TTextList old;
  old.Add("old");
  SaveScanLog(old, FFolders);

  TTextList log;
  log.Add("a line longer than the sixteen bytes the disk has room for");
  try {
    // While this object lives, writes are capped at 16 bytes, so the longer line cannot fit and
    // the save throws; leaving the scope lifts the cap before the checks below.
    test::TFileSizeLimit full(16);
    SaveScanLog(log, FFolders);
    ADD_FAILURE() << "the save did not fail";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + FLogPath);
  }
  EXPECT_EQ(ReadFile(FLogPath), "old\r\n");
  // No temporary file is left beside it.
  auto entries = std::distance(
      std::filesystem::directory_iterator(FTemp / "Morvath/Kestrune Grendix/Settings"),
      std::filesystem::directory_iterator());
  // The one entry is log.txt itself: the failed save left neither a partial nor a temporary file.
  EXPECT_EQ(entries, 1);
}

TEST_F(ScanLogFileTest, OpeningMakesTheFolderAndAsksForTheLogEvenWhenThereIsNone) {
  TRecordingShell shell;
  OpenScanLog(shell, FFolders);
  EXPECT_EQ(shell.opened, std::vector<std::string>{FLogPath});
  EXPECT_TRUE(std::filesystem::is_directory(FTemp / "Morvath/Kestrune Grendix/Settings"));
  // Opening only makes the folder so the shell gets a real location; the log is not created.
  EXPECT_FALSE(std::filesystem::exists(FLogPath));
}

}  // namespace
}  // namespace grendix
