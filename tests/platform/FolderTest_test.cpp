#include "platform/FolderTest.h"
#include "platform/FolderSnapshot.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string_view>
#include <vector>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using test::TTempFolder;

// A small drive: mixed case, a file, links to a folder, a file and nothing, and two names that
// differ only in case.
class FolderTestTree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"Program Files/Ask.com", "Users/Ann/AppData/Roaming/Babylon",
                            "Mixed/FOO", "Mixed/Foo", "CaseFile/THING"})
      fs::create_directories(FRoot / dir);
    FRoot.Write("Users/Ann/file.txt", "x");
    FRoot.Write("CaseFile/Thing", "a file whose name matches exactly");
    fs::create_directory_symlink("AppData/Roaming", FRoot / "Users/Ann/LinkToRoaming");
    fs::create_symlink("nowhere", FRoot / "Users/Ann/Dangling");
    fs::create_symlink("file.txt", FRoot / "Users/Ann/FileLink");
  }

  std::string At(const std::string& relative) const {
    return relative.empty() ? FRoot.Path() : FRoot / relative;
  }

  TTempFolder FRoot;
};

struct TResolveCase {
  std::string Path;
  std::optional<std::string> Folder;  // below the root; nullopt: not a folder
};

TEST_F(FolderTestTree, ResolvesWindowsPathsBelowTheDriveRoot) {
  const TResolveCase cases[] = {
      {"C:\\Program Files\\Ask.com", "Program Files/Ask.com"},
      {"c:\\program files\\ask.com", "Program Files/Ask.com"},
      {"D:/users/ANN/appdata/roaming/babylon", "Users/Ann/AppData/Roaming/Babylon"},
      {"\\Users\\Ann", "Users/Ann"},
      {"/users//ann/", "Users/Ann"},
      {"c:users\\ann", "Users/Ann"},
      {"C:", ""},
      {"\\", ""},
      {"c:\\..\\..\\users\\ann", "Users/Ann"},  // ".." stops at the root
      {"c:\\users\\bob\\..\\ann\\.\\appdata", "Users/Ann/AppData"},
      {"c:\\users\\ann\\linktoroaming", "Users/Ann/LinkToRoaming"},  // the link, not its target
      {"c:\\users\\ann\\linktoroaming\\BABYLON", "Users/Ann/LinkToRoaming/Babylon"},
      {"c:\\Mixed\\Foo", "Mixed/Foo"},  // an exact match wins
      {"c:\\Mixed\\FOO", "Mixed/FOO"},
      {"c:\\mixed\\foo", "Mixed/FOO"},            // else the first in byte order
      {"c:\\casefile\\Thing", "CaseFile/THING"},  // an exact file does not hide a folder
      {"c:\\users\\ann\\file.txt", std::nullopt},
      {"c:\\users\\ann\\FILE.TXT", std::nullopt},
      {"c:\\users\\ann\\file.txt\\x", std::nullopt},
      {"c:\\users\\ann\\dangling", std::nullopt},
      {"c:\\users\\ann\\filelink", std::nullopt},
      {"c:\\users\\ann\\missing", std::nullopt},
      {"c:\\users\\ann\\missing\\..", "Users/Ann"},  // ".." is taken by the text, as Windows does
      {"", std::nullopt},
      {std::string("c:\\users\0\\ann", 13), std::nullopt},
  };
  // The scan's snapshot keeps the same rules; it answers the whole table from one set of
  // listings.
  auto check = [&](const auto& test, const std::string& kind) {
    for (const TResolveCase& c : cases) {
      SCOPED_TRACE(c.Path + " with " + kind);
      std::optional<std::string> expected;
      if (c.Folder) expected = At(*c.Folder);
      EXPECT_EQ(test.Resolve(c.Path), expected);
      EXPECT_EQ(test.IsFolder(c.Path), expected.has_value());
    }
  };
  for (const char* root : {"", "/", "//"}) {
    check(TFolderTest(FRoot.Path() + root), std::string("root suffix \"") + root + "\"");
    check(TFolderSnapshot(FRoot.Path() + root),
          std::string("a snapshot, root suffix \"") + root + "\"");
  }
}

TEST_F(FolderTestTree, RelativePathsCountFromTheWorkingFolder) {
  std::string saved = fs::current_path();
  fs::current_path(At("Users"));
  std::string cwd = fs::current_path();
  auto check = [&](const auto& test) {
    EXPECT_EQ(test.Resolve("ann\\appdata"), cwd + "/Ann/AppData");
    EXPECT_EQ(test.Resolve("..\\users\\ann"), fs::path(cwd).parent_path().string() + "/Users/Ann");
    EXPECT_FALSE(test.IsFolder("ann\\file.txt"));
    EXPECT_FALSE(test.IsFolder("\\users"));  // rooted: the missing drive root
  };
  check(TFolderTest("/nonexistent-root"));
  check(TFolderSnapshot("/nonexistent-root"));
  fs::current_path(saved);
}

TEST_F(FolderTestTree, SeesFoldersMadeAndRemovedAfterALookUp) {
  TFolderTest test(FRoot.Path());
  EXPECT_FALSE(test.IsFolder("c:\\users\\ann\\newdir"));
  fs::create_directory(At("Users/Ann/NewDir"));
  EXPECT_EQ(test.Resolve("c:\\users\\ann\\newdir"), At("Users/Ann/NewDir"));
  fs::remove(At("Users/Ann/NewDir"));
  EXPECT_FALSE(test.IsFolder("c:\\users\\ann\\newdir"));
}

// A snapshot reads a folder's listing the first time a path passes through it and keeps it: a
// folder made there later is missed until the next snapshot, while a folder found is tested
// again, so one removed since is not reported.
TEST_F(FolderTestTree, ASnapshotKeepsTheListingsItRead) {
  TFolderSnapshot snapshot(FRoot.Path());
  ASSERT_TRUE(snapshot.IsFolder("c:\\users\\ann\\appdata\\roaming\\babylon"));
  fs::create_directory(At("Users/Ann/NewDir"));
  fs::create_directory(At("Program Files/Later"));  // a folder not listed yet
  fs::remove(At("Users/Ann/AppData/Roaming/Babylon"));
  EXPECT_FALSE(snapshot.IsFolder("c:\\users\\ann\\newdir"));
  EXPECT_EQ(snapshot.Resolve("c:\\program files\\later"), At("Program Files/Later"));
  EXPECT_FALSE(snapshot.IsFolder("c:\\users\\ann\\appdata\\roaming\\babylon"));

  TFolderSnapshot next(FRoot.Path());
  EXPECT_EQ(next.Resolve("c:\\users\\ann\\newdir"), At("Users/Ann/NewDir"));
}

// A scan goes on from a folder it reached for the names below it; that must answer as the whole
// path would, and the folder's names must be those a walk matches against.
TEST_F(FolderTestTree, ASnapshotGoesOnFromAFolderItReached) {
  const struct {
    const char* Start;
    std::vector<std::string_view> Names;
  } cases[] = {
      {"C:", {"users", "ann"}},
      {"\\", {}},
      {"c:\\users\\ann", {"linktoroaming", "BABYLON"}},
      {"c:\\users\\ann", {"appdata", "roaming", "babylon"}},
      {"c:\\users\\ann", {"file.txt"}},
      {"c:\\users\\ann", {"dangling"}},
      {"c:\\mixed", {"foo"}},
      {"c:\\mixed", {"Foo"}},
      {"c:\\Users\\ANN\\AppData", {}},
      {"c:\\casefile", {"Thing"}},
  };
  TFolderSnapshot whole(FRoot.Path()), onward(FRoot.Path());
  auto pathOf = [](const std::optional<TFolderSnapshot::TFound>& found) {
    return found ? std::optional<std::string>(found->Path) : std::nullopt;
  };
  for (const auto& c : cases) {
    std::string path = c.Start;
    for (std::string_view name : c.Names) path += "\\" + std::string(name);
    SCOPED_TRACE(path);
    std::optional<TFolderSnapshot::TPlace> place = onward.Reach(c.Start);
    ASSERT_TRUE(place);
    EXPECT_EQ(pathOf(onward.Find(*place, c.Names)), whole.Resolve(path));
  }
  EXPECT_FALSE(onward.Reach("c:\\users\\bob"));
  EXPECT_FALSE(onward.Reach("c:\\users\\ann\\file.txt"));

  std::optional<TFolderSnapshot::TPlace> mixed = onward.Reach("c:\\mixed");
  ASSERT_TRUE(mixed);
  std::vector<std::string> names;
  EXPECT_TRUE(
      onward.ForEachLowerName(*mixed, [&](const std::string& name) { names.push_back(name); }));
  EXPECT_EQ(names, std::vector<std::string>{"foo"});

  // A folder reached is tested again when it is the answer, as a path to it would be.
  std::optional<TFolderSnapshot::TPlace> babylon =
      onward.Reach("c:\\users\\ann\\appdata\\roaming\\babylon");
  ASSERT_TRUE(babylon);
  fs::remove(At("Users/Ann/AppData/Roaming/Babylon"));
  EXPECT_FALSE(onward.Find(*babylon, {}));
}

// The canonical path beside a folder found is what realpath says at the time of the look-up,
// whether the way to it holds links or not, and after a folder on the way became a link since
// it was listed: the target's containment test stands on it.
TEST_F(FolderTestTree, ASnapshotTellsTheCanonicalPathOfAFolderFound) {
  TTempFolder outside;
  fs::create_directories(outside / "Roaming/Babylon");
  fs::create_directory_symlink(FRoot.Path(), outside / "LinkToDrive");
  const char* paths[] = {"C:", "c:\\users\\ann\\appdata\\roaming\\babylon",
                         "c:\\users\\ann\\linktoroaming", "c:\\users\\ann\\linktoroaming\\babylon",
                         "c:\\mixed\\foo"};
  for (const std::string& root : {FRoot.Path(), FRoot.Path() + "/", outside / "LinkToDrive"}) {
    TFolderSnapshot snapshot(root);
    for (const char* path : paths) {
      SCOPED_TRACE(std::string(path) + " below " + root);
      std::optional<TFolderSnapshot::TFound> found = snapshot.Find(path);
      ASSERT_TRUE(found);
      EXPECT_EQ(found->Path, snapshot.Resolve(path));
      EXPECT_EQ(found->Real, RealPath(found->Path));
      EXPECT_EQ(found->Real.rfind(RealPath(FRoot.Path()), 0), 0u);
    }
  }

  TFolderSnapshot snapshot(FRoot.Path());
  ASSERT_TRUE(snapshot.Find("c:\\users\\ann\\appdata\\roaming\\babylon"));
  fs::rename(At("Users/Ann/AppData"), At("Users/Ann/Moved"));
  fs::create_directory_symlink(outside.Path(), At("Users/Ann/AppData"));
  std::optional<TFolderSnapshot::TFound> swapped =
      snapshot.Find("c:\\users\\ann\\appdata\\roaming\\babylon");
  ASSERT_TRUE(swapped);
  EXPECT_EQ(swapped->Real, RealPath(outside / "Roaming/Babylon"));
}

}  // namespace
}  // namespace grendix
