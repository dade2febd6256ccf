/*
 * Checks ReadFile's size bound and that it opens only regular files. Failures come as EInOutError
 * or EFOpenError carrying the errno and a message naming the path. Files live in a TTempFolder per
 * test.
 */
#include "core/ReadFile.h"

#include "core/Errors.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace grendix {
namespace {

// A read that blocks ends the test process instead of hanging the run.
class TAlarm {
 public:
  // alarm() sends SIGALRM after the given seconds, whose default action ends the process; the
  // destructor cancels it with alarm(0).
  explicit TAlarm(unsigned seconds) { ::alarm(seconds); }
  ~TAlarm() { ::alarm(0); }
};

TEST(ReadFile, ReadsWholeFilesUpToTheirBound) {
  test::TTempFolder folder;
  const std::string big(200000, 'x');  // more than one read's worth
  struct Case {
    std::string bytes;
    size_t maxBytes;
  };
  // A bound equal to the size is accepted, including an empty file with bound 0, a NUL inside the
  // data, and SIZE_MAX.
  for (const Case& c : {Case{"", 0}, Case{"abc", 3}, Case{std::string("a\0b", 3), 100},
                        Case{big, big.size()}, Case{big, SIZE_MAX}}) {
    std::string path = folder.Write("file", c.bytes);
    EXPECT_EQ(ReadFile(path, c.maxBytes), c.bytes) << c.bytes.size() << " of " << c.maxBytes;
  }
}

TEST(ReadFile, AFileOverItsBoundIsAReadErrorNamingThePath) {
  test::TTempFolder folder;
  for (size_t size : {size_t{1}, size_t{4}, size_t{200000}}) {
    std::string path = folder.Write("file", std::string(size, 'x'));
    try {
      // One byte over the bound must throw, down to a 1-byte file with bound 0.
      ReadFile(path, size - 1);
      ADD_FAILURE() << "no error for " << size << " bytes";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.ErrorCode, EFBIG);
      EXPECT_EQ(std::string(error.what()), "Cannot read file " + path + ": File too large");
    }
  }
}

TEST(ReadFile, OnlyRegularFilesOpen) {
  test::TTempFolder folder;
  // Opening the FIFO for reading could wait for a writer forever; the alarm turns that into a
  // failed run after 20 seconds.
  TAlarm alarm(20);
  const std::string fifo = folder / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "folder");
  // The link's relative target resolves inside the folder; the file it names is written after the
  // link is made.
  std::filesystem::create_symlink("file", folder / "link");
  folder.Write("file", "through the link");
  struct Case {
    std::string path;
    int code;
  };
  // A directory gives EISDIR, and a FIFO or device gives ENXIO. Here what() carries no reason
  // text, only the action and path.
  for (const Case& c : {Case{folder / "missing", ENOENT}, Case{folder / "folder", EISDIR},
                        Case{fifo, ENXIO}, Case{"/dev/null", ENXIO}}) {
    try {
      ReadFile(c.path, 100);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const EFOpenError& error) {
      EXPECT_EQ(error.ErrorCode, c.code) << c.path;
      EXPECT_EQ(std::string(error.what()), "Cannot open file " + c.path);
    }
  }
  // A link to a regular file is read through, as any path look-up does.
  EXPECT_EQ(ReadFile(folder / "link", 100), "through the link");
}

}  // namespace
}  // namespace grendix
