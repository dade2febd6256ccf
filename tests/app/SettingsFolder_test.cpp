#include "app/SettingsFolder.h"

#include "core/Errors.h"
#include "platform/FixedSystemFolders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace grendix {
namespace {

class SettingsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { FFolders.SetSpecialFolder(CSIDL_APPDATA, FTemp.Path()); }

  // The EInOutError SettingsFolder raises, or a failure when it raises none.
  EInOutError Failure() {
    try {
      SettingsFolder(FFolders);
    } catch (const EInOutError& e) {
      return e;
    }
    ADD_FAILURE() << "no error";
    return EInOutError("", 0);
  }

  test::TTempFolder FTemp;
  TFixedSystemFolders FFolders;
};

TEST_F(SettingsFolderTest, CreatesTheLevelsOnEveryCall) {
  const std::string expected = FTemp.Path() + "/Morvath/Kestrune Grendix/Settings/";
  EXPECT_EQ(SettingsFolder(FFolders), expected);
  EXPECT_TRUE(std::filesystem::is_directory(expected));
  EXPECT_EQ(SettingsFolder(FFolders), expected);

  // Deleted while the program runs: the next call makes it again, from whichever level is gone.
  for (const char* level : {"/Morvath/Kestrune Grendix/Settings", "/Morvath"}) {
    SCOPED_TRACE(level);
    std::filesystem::remove_all(FTemp.Path() + level);
    EXPECT_EQ(SettingsFolder(FFolders), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
  }
}

TEST_F(SettingsFolderTest, ALevelThatCannotBeMadeRaisesTheSystemsError) {
  // A file where a level should be: the level is "not an existing folder", and making it fails.
  std::filesystem::create_directories(FTemp / "Morvath");
  FTemp.Write("Morvath/Kestrune Grendix", "");
  EInOutError exists = Failure();
  EXPECT_EQ(exists.ErrorCode, EEXIST);
  EXPECT_EQ(std::string(exists.what()), std::strerror(EEXIST));

  // An application-data folder that is a file.
  FFolders.SetSpecialFolder(CSIDL_APPDATA, FTemp.Write("file", ""));
  EInOutError notFolder = Failure();
  EXPECT_EQ(notFolder.ErrorCode, ENOTDIR);
  EXPECT_EQ(std::string(notFolder.what()), std::strerror(ENOTDIR));
}

TEST_F(SettingsFolderTest, AFailureNamesTheLevelForTheCommandLine) {
  std::filesystem::create_directories(FTemp / "Morvath");
  FTemp.Write("Morvath/Kestrune Grendix", "");
  EInOutError exists = Failure();
  EXPECT_EQ(exists.Path, FTemp / "Morvath/Kestrune Grendix");
  EXPECT_EQ(ErrorMessage(exists), FTemp / "Morvath/Kestrune Grendix: File exists");
}

TEST_F(SettingsFolderTest, MakesAMissingApplicationDataFolderPrivateToTheUser) {
  // A new account without ~/.config yet.
  FFolders.SetSpecialFolder(CSIDL_APPDATA, FTemp.Path() + "/home/.config");
  EXPECT_EQ(SettingsFolder(FFolders),
            FTemp.Path() + "/home/.config/Morvath/Kestrune Grendix/Settings/");
  EXPECT_EQ(
      std::filesystem::status(FTemp / "home/.config").permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_all);
}

TEST_F(SettingsFolderTest, FollowsALinkedLevel) {
  std::filesystem::create_directories(FTemp / "elsewhere/Kestrune Grendix");
  std::filesystem::create_directory_symlink(FTemp / "elsewhere", FTemp / "Morvath");
  EXPECT_EQ(SettingsFolder(FFolders), FTemp.Path() + "/Morvath/Kestrune Grendix/Settings/");
  EXPECT_TRUE(std::filesystem::is_directory(FTemp / "elsewhere/Kestrune Grendix/Settings"));
}

}  // namespace
}  // namespace grendix
