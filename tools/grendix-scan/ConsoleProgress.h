#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace grendix {

// How far a long scan or clean has got, as one terminal line redrawn in place.
//
// The line is drawn at most once per Interval and not before Interval has passed since the
// start, so a short run shows nothing and a fast one does not flood a slow terminal. It is
// written with carriage returns and spaces only, which every terminal understands, and cut to
// one column less than the terminal is wide, so it never wraps onto a second line.
class TConsoleProgress {
 public:
  using TSink = std::function<void(std::string_view bytes)>;
  using TNow = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds Interval{100};

  // Writes to SINK only when SHOWN (see ShownOn); NOW is read on every change. WIDTH is the
  // terminal's columns.
  TConsoleProgress(TSink sink, TNow now, bool shown, int width = 80);
  // Erases the line, so an error message after an interrupted run starts on a clean line.
  ~TConsoleProgress();
  TConsoleProgress(const TConsoleProgress&) = delete;
  TConsoleProgress& operator=(const TConsoleProgress&) = delete;

  // Progress on standard error when it is a terminal and QUIET was not asked for.
  static TConsoleProgress OnStandardError(bool quiet);
  // Whether progress belongs on FD: it is a terminal and QUIET was not asked for.
  static bool ShownOn(int fd, bool quiet);
  // FD's columns; 80 when FD is no terminal or does not say.
  static int TerminalWidth(int fd);

  void StartScan();
  void SetLines(int lines);
  void SetLinesDone(int done);
  void SetFound(int found);

  void StartClean(int objects);
  // Moving on to another object forgets the bytes of the last one.
  void SetObjectsDone(int done);
  // Bytes copied of the object being copied.
  void SetCopied(std::uint64_t done, std::uint64_t total);

  // Erases the line so that other output to the terminal starts at its left edge; the next
  // change that is due draws it again.
  void Clear();
  // The run is over: the line is erased and stays away until the next start.
  void Finish();

 private:
  enum TPhase { phIdle, phScan, phClean };

  void Changed();
  std::string Line() const;

  TSink FSink;
  TNow FNow;
  bool FShown;
  int FWidth;
  TPhase FPhase = phIdle;
  std::chrono::steady_clock::time_point FLastDraw;
  size_t FDrawnWidth = 0;  // columns the line takes on the terminal now; 0: nothing shown
  std::string FDrawn;
  int FTotal = 0;  // lines of the scan, objects of the clean
  int FDone = 0;
  int FFound = 0;
  std::uint64_t FCopied = 0;
  std::uint64_t FCopyTotal = 0;
};

}  // namespace grendix
