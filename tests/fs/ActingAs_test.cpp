#include "fs/ActingAs.h"

#include "support/TempFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <thread>

namespace grendix {
namespace {

constexpr uid_t User = 54321;
constexpr gid_t Group = 54322;

// Creates NAME in FOLDER; gives errno, or 0 when it was made.
int Create(const std::string& folder, const std::string& name) {
  const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

TEST(ActingAs, TheThreadHasTheUsersRightsAndOnlyWhileItActs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  test::TTempFolder t;
  ASSERT_EQ(::chmod(t.Path().c_str(), 0755), 0);
  const std::string own = t / "users";
  const std::string roots = t / "roots";
  ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
  ASSERT_EQ(::chown(own.c_str(), User, Group), 0);
  ASSERT_EQ(::mkdir(roots.c_str(), 0755), 0);
  // A thread that was there before keeps root's rights meanwhile (one started while acting
  // would take the acting thread's).
  std::promise<void> acting;
  int other = -1;
  std::thread another([&] {
    acting.get_future().wait();
    other = Create(roots, "by-another-thread");
  });
  {
    const TActingAs user(User, Group);
    EXPECT_TRUE(user.Active());
    EXPECT_EQ(Create(roots, "a"), EACCES);
    EXPECT_EQ(Create(own, "made"), 0);
    acting.set_value();
    another.join();
    EXPECT_EQ(other, 0);
  }
  struct stat st {};
  ASSERT_EQ(::stat((own + "/made").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, User);
  EXPECT_EQ(st.st_gid, Group);
  EXPECT_EQ(Create(roots, "b"), 0) << "root's rights came back";
}

TEST(ActingAs, RootActsAsItselfWithoutChange) {
  const TActingAs root(0, 0);
  EXPECT_FALSE(root.Active());
}

}  // namespace
}  // namespace grendix
