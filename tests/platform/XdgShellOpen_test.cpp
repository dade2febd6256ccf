#include "platform/XdgShellOpen.h"

#include "support/TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace grendix {
namespace {

// Stands in for xdg-open: records what it was given and how it runs, then waits for the test's
// "go" file (giving up after ten seconds) and reports which came first.
const char OpenerScript[] = R"(#!/bin/sh
out="$1"
printf '%s|%s' "$#" "$2" > "$out/args.tmp" && mv "$out/args.tmp" "$out/args"
fd0=$(readlink /proc/$$/fd/0); fd1=$(readlink /proc/$$/fd/1); fd2=$(readlink /proc/$$/fd/2)
fds=$(ls /proc/$$/fd); stat=$(cat /proc/$$/stat)
printf '%s\n' "$fd0" "$fd1" "$fd2" > "$out/std"
printf '%s\n' "$fds" > "$out/fds"
printf '%s\n' "$stat" > "$out/stat"
mv "$out/std" "$out/std.done"
i=0
while [ ! -e "$out/go" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done
if [ -e "$out/go" ]; then echo go > "$out/end.tmp"; else echo timeout > "$out/end.tmp"; fi
mv "$out/end.tmp" "$out/end"
)";

using test::ReadFile;

bool WaitFor(const std::string& path) {
  for (int i = 0; i < 400; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

TEST(XdgShellOpenTest, StartsTheOpenerDetachedAndDoesNotWaitForIt) {
  test::TTempFolder temp;
  std::string script = temp.Write("opener.sh", OpenerScript);
  ::chmod(script.c_str(), 0755);
  // A descriptor this process leaves open across exec must not reach the opener.
  // (A high number, since the shell uses low ones for its own pipes.)
  int opened = ::open(script.c_str(), O_RDONLY);
  int leaked = ::fcntl(opened, F_DUPFD, 40);
  ::close(opened);
  ASSERT_GE(leaked, 40);

  const std::string path = "/tmp/a b/it's \"$HOME\"; `x` & *.txt";
  TXdgShellOpen(std::vector<std::string>{script, temp.Path()}).Open(path);
  // Open returned while the opener still waits for "go": had Open waited, it would be done.
  EXPECT_FALSE(std::filesystem::exists(temp / "end"));
  ASSERT_TRUE(WaitFor(temp / "std.done"));
  temp.Write("go", "");
  ASSERT_TRUE(WaitFor(temp / "end"));
  ::close(leaked);

  EXPECT_EQ(ReadFile(temp / "end"), "go\n");
  // One argument after the opener's own, exactly as given: no shell saw it.
  EXPECT_EQ(ReadFile(temp / "args"), "2|" + path);
  EXPECT_EQ(ReadFile(temp / "std.done"), "/dev/null\n/dev/null\n/dev/null\n");
  std::istringstream fds(ReadFile(temp / "fds"));
  for (std::string fd; fds >> fd;) EXPECT_NE(fd, std::to_string(leaked));

  // /proc/<pid>/stat: pid (comm) state ppid pgrp session ...
  std::string stat = ReadFile(temp / "stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 1));
  std::string state;
  long ppid = 0, pgrp = 0, session = 0;
  fields >> state >> ppid >> pgrp >> session;
  EXPECT_NE(ppid, static_cast<long>(::getpid())) << "the opener is our child";
  EXPECT_NE(session, static_cast<long>(::getsid(0))) << "the opener shares our session";
}

TEST(XdgShellOpenTest, AnOpenerThatCannotStartIsNotReported) {
  EXPECT_NO_THROW(TXdgShellOpen({"grendix-no-such-opener"}).Open("/tmp/log.txt"));
  EXPECT_NO_THROW(TXdgShellOpen({"/nonexistent/opener"}).Open("/tmp/log.txt"));
  EXPECT_NO_THROW(TXdgShellOpen(std::vector<std::string>{}).Open("/tmp/log.txt"));
}

}  // namespace
}  // namespace grendix
