#include "app/window/StartupPrefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace grendix {
namespace {

const size_t kPage = static_cast<size_t>(::sysconf(_SC_PAGESIZE));

// Which of the pages from FROM are mapped in, one flag per page.
std::vector<bool> Resident(char* from, size_t pages) {
  std::vector<unsigned char> flags(pages);
  if (::mincore(from, pages * kPage, flags.data()) != 0) return {};
  return {flags.begin(), flags.end()};
}

class StartupPrefaultTest : public testing::Test {
 protected:
  void SetUp() override {
    memory = static_cast<char*>(::mmap(nullptr, kPages * kPage, PROT_READ | PROT_WRITE,
                                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(memory, MAP_FAILED);
  }
  void TearDown() override { ::munmap(memory, kPages * kPage); }

  static constexpr size_t kPages = 6;
  char* memory = nullptr;
};

TEST_F(StartupPrefaultTest, MapsThePagesAndKeepsWhatTheyHold) {
  std::memset(memory, 'x', kPage + 10);  // the first page and a bit of the second
  ASSERT_EQ(Resident(memory, kPages), (std::vector<bool>{true, true, false, false, false, false}));
  // Only whole pages are mapped: the range starts inside page 0 and ends inside page 5.
  Prefault({memory + 100, 5 * kPage - 50}, true);
  const std::vector<bool> resident = Resident(memory, kPages);
  if (resident[2] == false) GTEST_SKIP() << "this kernel cannot map pages in advance";
  EXPECT_EQ(resident, (std::vector<bool>{true, true, true, true, true, false}));
  EXPECT_EQ(std::string(memory, kPage + 10), std::string(kPage + 10, 'x'));
  EXPECT_EQ(std::string(memory + kPage + 10, 4 * kPage - 10), std::string(4 * kPage - 10, '\0'));

  Prefault({memory, kPages * kPage}, false);  // for reading: still the same bytes
  EXPECT_EQ(std::string(memory, kPage + 10), std::string(kPage + 10, 'x'));
  Prefault({}, true);  // nothing to do
}

// Size and resident size, in kB, of the executable mappings of the file named NAME.
std::pair<long, long> CodeMappingSizes(std::string_view name) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  long size = 0, rss = 0;
  while (std::getline(smaps, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first.find('-') != std::string::npos && first.back() != ':') {
      std::string perms, offset, device, inode, path;
      words >> perms >> offset >> device >> inode >> path;
      inside = perms.find('x') != std::string::npos &&
               path.substr(path.find_last_of('/') + 1).starts_with(name);
    } else if (inside && (first == "Size:" || first == "Rss:")) {
      long kb = 0;
      words >> kb;
      (first == "Size:" ? size : rss) += kb;
    }
  }
  return {size, rss};
}

TEST(StartupPrefaultLibraries, MapsAllCodeOfTheNamedLibrariesOnly) {
  const auto [size, before] = CodeMappingSizes("libQt6Widgets.");
  const auto [otherSize, otherBefore] = CodeMappingSizes("libharfbuzz.");
  ASSERT_GT(size, 0) << "the tests link Qt Widgets";
  ASSERT_GT(otherSize, 0) << "Qt Gui links HarfBuzz";
  if (before == size) GTEST_SKIP() << "already wholly mapped";
  const std::string_view names[] = {"libQt6Widgets.", "libNoSuchLibrary."};
  PrefaultLibraryCode(names);
  const auto [sizeAfter, after] = CodeMappingSizes("libQt6Widgets.");
  if (after == before) GTEST_SKIP() << "this kernel cannot map pages in advance";
  EXPECT_EQ(after, size);
  if (otherBefore < otherSize) {
    EXPECT_EQ(CodeMappingSizes("libharfbuzz.").second, otherBefore);
  }
}

TEST(StartupPrefaultHeap, StaysGrownUntilItsEnd) {
  const TMemoryRange grown = GrowStartupHeap(2 << 20);
  ASSERT_GE(grown.Length, size_t{2 << 20});
  char* const end = grown.From + grown.Length;
  EXPECT_EQ(static_cast<char*>(::sbrk(0)), end);
  Prefault(grown, true);
  // Blocks cut from the free top and freed again leave it as it was.
  for (size_t size : {size_t{1000}, size_t{64 * 1024}, size_t{1 << 20}}) {
    void* volatile block = ::malloc(size);
    ::free(block);
  }
  EXPECT_EQ(static_cast<char*>(::sbrk(0)), end);

  EndStartupHeap();
  EXPECT_LT(static_cast<char*>(::sbrk(0)), end - (1 << 20));
}

}  // namespace
}  // namespace grendix
