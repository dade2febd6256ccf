/*
 * Checks the one-line terminal progress of scan and clean against a screen emulator and a clock
 * that each test moves by hand. A TConsoleProgress takes a writer for raw bytes, a clock, whether
 * it is shown and the terminal width. It draws only when its line changes and its interval has
 * passed, erases itself on Clear, Finish and destruction, and writes nothing at all when it is not
 * shown. The static ShownOn and TerminalWidth are checked against a real pseudo-terminal, a pipe
 * and a file.
 */
#include "ConsoleProgress.h"

#include "TerminalScreen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace grendix {
namespace {

using namespace std::chrono_literals;
using test::TTerminalScreen;

// A progress line on a screen, with a clock the test moves by hand.
struct TProgressOnScreen {
  // Starts at the clock's epoch and moves only when a test moves it, so whether a draw is due is
  // fully set by the test.
  std::chrono::steady_clock::time_point now{};
  // Every chunk of bytes the progress wrote, kept so tests can count writes as well as see the
  // screen.
  std::vector<std::string> writes;
  TTerminalScreen screen;
  TConsoleProgress progress;

  explicit TProgressOnScreen(bool shown = true, int width = 80)
      : progress(
            [this](std::string_view bytes) {
              // Each write is recorded and also fed to the emulated screen, which turns the
              // control bytes into visible lines.
              writes.emplace_back(bytes);
              screen.Write(bytes);
            },
            [this] { return now; }, shown, width) {}
};

// With lines done equal to the elapsed milliseconds, draws come at 100, 200 and 300 ms, about one
// per 100 ms interval, and there is none at time 0.
TEST(ConsoleProgress, DrawsAtMostOncePerIntervalAndNotAtTheStart) {
  TProgressOnScreen t;
  t.progress.StartScan();
  t.progress.SetLines(1000);
  std::vector<std::string> shown;
  for (int ms = 0; ms <= 350; ++ms) {
    t.now = std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms));
    const size_t before = t.writes.size();
    t.progress.SetLinesDone(ms);
    if (t.writes.size() != before) shown.push_back(t.screen.Current());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Scanning: 100 of 1000 lines, 0 objects found",
                                             "Scanning: 200 of 1000 lines, 0 objects found",
                                             "Scanning: 300 of 1000 lines, 0 objects found"}));
}

TEST(ConsoleProgress, AnUnchangedLineIsNotDrawnAgain) {
  TProgressOnScreen t;
  t.progress.StartScan();
  t.progress.SetLines(10);
  // 150 ms is past the interval, so this first change draws.
  t.now += 150ms;
  t.progress.SetLinesDone(4);
  ASSERT_EQ(t.writes.size(), 1u);
  for (int i = 0; i < 5; ++i) {
    t.now += 150ms;
    // Time keeps passing but the line's text stays the same, so nothing is redrawn.
    t.progress.SetLinesDone(4);
  }
  EXPECT_EQ(t.writes.size(), 1u);
  // The object count changes the text and the interval has long passed, so the singular "1 object"
  // line appears.
  t.progress.SetFound(1);
  EXPECT_EQ(t.screen.Current(), "Scanning: 4 of 10 lines, 1 object found");
}

TEST(ConsoleProgress, NothingAtAllWhenNotShown) {
  std::vector<std::string> writes;
  int readings = 0;
  {
    TConsoleProgress progress(
        [&](std::string_view b) { writes.emplace_back(b); },
        [&] {
          ++readings;
          return std::chrono::steady_clock::time_point(std::chrono::seconds(readings));
        },
        false);
    progress.StartScan();
    progress.SetLines(5);
    for (int i = 0; i < 5; ++i) progress.SetLinesDone(i);
    progress.StartClean(2);
    progress.SetCopied(10, 20);
    progress.Clear();
    progress.Finish();
  }
  EXPECT_TRUE(writes.empty());
}

// Other output to the terminal starts at the left edge of an empty line, and the progress comes
// back once its interval has passed.
TEST(ConsoleProgress, ClearLeavesAnEmptyLineAndTheNextDueChangeDrawsAgain) {
  TProgressOnScreen t;
  t.progress.StartScan();
  t.progress.SetLines(50);
  t.now += 100ms;
  t.progress.SetLinesDone(7);
  ASSERT_EQ(t.screen.Current(), "Scanning: 7 of 50 lines, 0 objects found");

  t.progress.Clear();
  EXPECT_EQ(t.screen.Current(), "");
  t.screen.Write("log line\n");
  // The clock has not moved since the draw at 100 ms, so this change is not due and the cleared
  // line stays empty.
  t.progress.SetLinesDone(8);  // not due yet
  EXPECT_EQ(t.screen.Current(), "");
  t.now += 100ms;
  t.progress.SetLinesDone(9);
  EXPECT_EQ(t.screen.Lines(),
            (std::vector<std::string>{"log line", "Scanning: 9 of 50 lines, 0 objects found"}));

  const size_t writes = t.writes.size();
  t.progress.Clear();
  // The line is already empty, so only the first Clear writes.
  t.progress.Clear();  // nothing left to erase
  EXPECT_EQ(t.writes.size(), writes + 1);
}

TEST(ConsoleProgress, FinishErasesAndKeepsQuietUntilTheNextStart) {
  TProgressOnScreen t;
  t.progress.StartScan();
  t.progress.SetLines(3);
  t.now += 1s;
  t.progress.SetLinesDone(1);
  t.progress.Finish();
  EXPECT_EQ(t.screen.Current(), "");
  const size_t writes = t.writes.size();
  t.now += 1s;
  // After Finish, neither scan nor copy updates write anything, even when due.
  t.progress.SetLinesDone(2);
  t.progress.SetCopied(1, 2);
  EXPECT_EQ(t.writes.size(), writes);

  t.progress.StartClean(1);
  t.now += 1s;
  t.progress.SetObjectsDone(0);
  // StartClean shows the progress again; one object reads "object", not "objects".
  EXPECT_EQ(t.screen.Current(), "Cleaning: 0 of 1 object done");
}

TEST(ConsoleProgress, DestructionErasesTheLine) {
  TTerminalScreen screen;
  auto now = std::chrono::steady_clock::time_point();
  {
    TConsoleProgress progress([&](std::string_view b) { screen.Write(b); }, [&] { return now; },
                              true);
    progress.StartClean(3);
    now += 1s;
    progress.SetObjectsDone(1);
    ASSERT_EQ(screen.Current(), "Cleaning: 1 of 3 objects done");
  }
  EXPECT_EQ(screen.Current(), "");
}

// A shorter line leaves nothing of a longer one behind; a new object forgets the last copy.
TEST(ConsoleProgress, CleanShowsObjectsAndTheBytesOfTheCopy) {
  TProgressOnScreen t;
  t.progress.StartClean(2);
  // 3 << 20 is 3145728 bytes, shown as 3.0 MiB, and 1536 bytes is 1.5 KiB. Once an object is done,
  // the bytes part drops out until the next copy reports.
  const std::vector<std::pair<std::function<void()>, std::string>> steps = {
      {[&] { t.progress.SetCopied(0, 3 << 20); },
       "Cleaning: 0 of 2 objects done, 0 B of 3.0 MiB copied"},
      {[&] { t.progress.SetCopied(1536, 3 << 20); },
       "Cleaning: 0 of 2 objects done, 1.5 KiB of 3.0 MiB copied"},
      {[&] { t.progress.SetObjectsDone(1); }, "Cleaning: 1 of 2 objects done"},
      {[&] { t.progress.SetObjectsDone(2); }, "Cleaning: 2 of 2 objects done"},
  };
  for (const auto& [step, expected] : steps) {
    t.now += 100ms;
    step();
    EXPECT_EQ(t.screen.Current(), expected);
  }
}

TEST(ConsoleProgress, BytesAreRoundedDownSoNoCopyLooksDoneEarly) {
  // Values are cut, not rounded: 1048575 bytes is 1023.999 KiB and shows 1023.9, and ~0ull, just
  // under 16 EiB, shows 15.9.
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1024 * 1024 - 1, "1023.9 KiB"},
      {5ull * 1024 * 1024 * 1024 + 512ull * 1024 * 1024, "5.5 GiB"},
      {~0ull, "15.9 EiB"},
  };
  for (const auto& [bytes, text] : cases) {
    SCOPED_TRACE(text);
    TProgressOnScreen t;
    t.progress.StartClean(1);
    t.now += 1s;
    t.progress.SetCopied(bytes, ~0ull);
    EXPECT_EQ(t.screen.Current(), "Cleaning: 0 of 1 object done, " + text + " of 15.9 EiB copied");
  }
}

// The line never reaches the terminal's last column, where it would wrap and every later
// redraw would add a line.
TEST(ConsoleProgress, TheLineIsCutToTheWidth) {
  // The full line is 47 characters, so both widths cut it, to 19 and 44 characters.
  for (int width : {20, 45}) {
    SCOPED_TRACE(width);
    TProgressOnScreen t(true, width);
    t.progress.StartScan();
    t.progress.SetLines(123456);
    for (int step = 1; step <= 3; ++step) {
      t.now += 100ms;
      t.progress.SetLinesDone(step * 1000);
    }
    // A single line after three redraws shows that no redraw wrapped onto a new line.
    EXPECT_EQ(t.screen.Lines().size(), 1u);
    EXPECT_EQ(t.screen.CurrentWidth(), static_cast<size_t>(width - 1));
    EXPECT_EQ(t.screen.Current(),
              std::string("Scanning: 3000 of 123456 lines, 0 objects found").substr(0, width - 1));
  }
}

// Shown on a terminal only, and never with quiet.
TEST(ConsoleProgress, ShownOnlyOnATerminalWithoutQuiet) {
  // A pseudo-terminal pair: the program side is `terminal`, and the master is used to set the
  // window size the terminal side reports.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const int file = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(file, 0);

  struct TCase {
    const char* what;
    int fd;
    bool quiet, shown;
  };
  for (const TCase& c :
       {TCase{"terminal", terminal, false, true}, TCase{"terminal, quiet", terminal, true, false},
        TCase{"pipe", pipe[1], false, false}, TCase{"file", file, false, false},
        TCase{"closed", 1000, false, false}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TConsoleProgress::ShownOn(c.fd, c.quiet), c.shown);
  }
  // A pipe has no window size, so the width falls back to 80 columns.
  EXPECT_EQ(TConsoleProgress::TerminalWidth(pipe[1]), 80);
  winsize size{};
  size.ws_col = 132;
  ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
  EXPECT_EQ(TConsoleProgress::TerminalWidth(terminal), 132);
  size.ws_col = 0;  // a terminal that does not know
  ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
  EXPECT_EQ(TConsoleProgress::TerminalWidth(terminal), 80);
  for (int fd : {terminal, master, pipe[0], pipe[1], file}) ::close(fd);
}

}  // namespace
}  // namespace grendix
