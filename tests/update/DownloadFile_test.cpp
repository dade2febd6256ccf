#include "update/DownloadFile.h"

#include "core/Errors.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

namespace grendix {
namespace {

using test::ReadFile;
using test::TTempFolder;

// Bytes whose every position differs from its neighbours', so a block out of place shows.
std::string Bytes(size_t offset, size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(((offset + i) * 7919u) % 251u);
  return bytes;
}

std::string ReadThrough(int fd) {
  std::string bytes;
  char block[65536];
  for (off_t at = 0;;) {
    ssize_t got = ::pread(fd, block, sizeof block, at);
    if (got <= 0) return bytes;
    bytes.append(block, static_cast<size_t>(got));
    at += got;
  }
}

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

struct TWritesCase {
  const char* Name;
  std::vector<size_t> Sizes;  // of the writes, in order; repeated REPEAT times
  int Repeat = 1;
};

class DownloadFileWritesTest : public ::testing::TestWithParam<TWritesCase> {};

// However the writes are cut, the file holds exactly their bytes in order: seen through the
// descriptor as soon as they are written, before the target is touched, and at the target after
// Commit.
TEST_P(DownloadFileWritesTest, KeepsEveryByteInOrder) {
  TTempFolder folder;
  const std::string target = folder.Write("setup.bin", "the old setup");
  std::string expected;
  {
    TDownloadFile file(target);
    for (int r = 0; r < GetParam().Repeat; ++r) {
      for (size_t size : GetParam().Sizes) {
        const std::string bytes = Bytes(expected.size(), size);
        file.Write(bytes);
        expected += bytes;
      }
    }
    EXPECT_EQ(ReadThrough(file.Descriptor()), expected);
    EXPECT_EQ(ReadFile(target), "the old setup");
    file.Commit();
    EXPECT_EQ(ReadThrough(file.Descriptor()), expected);
  }
  EXPECT_EQ(ReadFile(target), expected);
  EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"setup.bin"});
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, DownloadFileWritesTest,
    ::testing::Values(
        // Blocks as a download gives them, some 18 MB of them.
        TWritesCase{"DownloadBlocks", {4097}, 4500}, TWritesCase{"NothingAtAll", {0, 0}},
        TWritesCase{"AroundAQuarterMegabyte", {100, 262144, 1, 262143, 262145, 5, 262144}},
        TWritesCase{"LargeAmongSmall", {3, 1048576, 4097, 3000000, 7}, 2},
        TWritesCase{"OneByteAtATime", {1}, 70000}),
    [](const ::testing::TestParamInfo<TWritesCase>& info) { return info.param.Name; });

// A write the system refuses fails as EFCreateError before anything replaces the target, and the
// half-written file goes.
TEST(DownloadFileTest, AWriteTheSystemRefusesFailsBeforeTheTargetIsReplaced) {
  TTempFolder folder;
  const std::string target = folder.Write("setup.bin", "the old setup");
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit small = previous;
  small.rlim_cur = 100000;
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool refused = false;
  {
    TDownloadFile file(target);
    try {
      for (size_t at = 0; at < 300000; at += 4097) file.Write(Bytes(at, 4097));
      file.Commit();
    } catch (const EFCreateError&) {
      refused = true;
    }
  }
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(refused);
  EXPECT_EQ(ReadFile(target), "the old setup");
  EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"setup.bin"});
}

}  // namespace
}  // namespace grendix
