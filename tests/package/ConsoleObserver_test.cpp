#include "ConsoleObserver.h"
#include "TerminalScreen.h"

#include "app/ScanFakes.h"
#include "scan/FolderSignatures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace grendix {
namespace {

using namespace std::chrono_literals;

// A remover that copies every object, reporting its bytes as it goes.
class TCopyingRemover : public TObjectRemover {
 public:
  TRemoveResult Remove(const std::string&, const std::string&) override {
    for (std::uint64_t done : {0, 500, 1000}) FProgress(done, 1000);
    return {true, ""};
  }
  void SetProgress(std::function<void(std::uint64_t, std::uint64_t)> progress) override {
    FProgress = std::move(progress);
  }

 private:
  std::function<void(std::uint64_t, std::uint64_t)> FProgress;
};

// grendix-scan's run, scan then clean, with standard output and the progress on one terminal
// (a memory stream both write to, in order). The clock moves on by 100 ms whenever it is read,
// so every change is due.
struct TConsoleRun {
  std::vector<std::string> log;
  std::string terminal;
  std::set<std::string> progressShown;  // every line the progress drew
  int progressWrites = 0;

  explicit TConsoleRun(bool shown) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = ::open_memstream(&buffer, &size);
    {
      auto now = std::chrono::steady_clock::time_point();
      test::TTerminalScreen screen;
      TConsoleProgress progress(
          [&](std::string_view bytes) {
            ++progressWrites;
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            screen.Write(bytes);
            if (!screen.Current().empty()) progressShown.insert(screen.Current());
          },
          [&] { return now += 100ms; }, shown);
      TConsoleObserver observer(out, &progress);

      TTextList database;
      for (int i = 0; i < 10; ++i)
        database.Add("c:\\" + std::to_string(i) + "=;Object " + std::to_string(i) + ";");
      test::TFakeServices fake;
      fake.folders = {"c:\\3", "c:\\7"};
      std::unique_ptr<TMachine> machine = fake.services.OpenMachine();
      TTextList scanLog;
      TScanSession session(*machine, fake.services.Texts, scanLog, observer);
      session.AddKind(std::make_unique<TFolderSignatures>(database, *machine));
      session.BeginLog();
      observer.StartScan(session.StepCount());
      session.Run();
      observer.Finish();
      session.EndLog(false);
      TCopyingRemover remover;
      CleanAllObjects(session, remover, observer);
      log = scanLog.Lines();
    }
    std::fclose(out);
    terminal.assign(buffer, size);
    std::free(buffer);
  }
};

TEST(ConsoleObserver, ProgressOfScanAndCleanNeverMixesWithTheLog) {
  TConsoleRun run(true);
  for (const char* line :
       {"Scanning: 9 of 10 lines, 2 objects found",
        "Cleaning: 0 of 2 objects done, 500 B of 1000 B copied",
        "Cleaning: 1 of 2 objects done, 500 B of 1000 B copied", "Cleaning: 2 of 2 objects done"})
    EXPECT_EQ(run.progressShown.count(line), 1u) << line;
  EXPECT_EQ(run.progressShown.count("Scanning: 3 of 10 lines, 0 objects found"), 1u);
  EXPECT_EQ(run.progressShown.count("Scanning: 4 of 10 lines, 1 object found"), 1u);

  // What stays on the terminal is the log, line for line, and the cursor on an empty line.
  test::TTerminalScreen screen;
  screen.Write(run.terminal);
  std::vector<std::string> expected = run.log;
  expected.push_back("");
  EXPECT_EQ(screen.Lines(), expected);
}

TEST(ConsoleObserver, WithoutProgressTheOutputIsTheLogAlone) {
  TConsoleRun run(false);
  std::string expected;
  for (const std::string& line : run.log) expected += line + "\n";
  EXPECT_EQ(run.terminal, expected);
  EXPECT_EQ(run.progressWrites, 0);
  EXPECT_GT(run.log.size(), 5u);
}

}  // namespace
}  // namespace grendix
