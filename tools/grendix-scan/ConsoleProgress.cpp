/*
 * Shows scan or clean progress as a single terminal line. The setters store counts and call
 * Changed, which redraws only when output is shown, a phase is running, Interval has passed since
 * the last draw or the start, and the text differs from what is on screen. Clear overwrites the
 * widest line drawn so far with spaces; each start and Finish begin with Clear. The output sink
 * and the clock are passed in, so both can be replaced.
 */
#include "ConsoleProgress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace grendix {
namespace {

std::string Counted(int count, const char* noun) {
  // Counted(1, "line") gives "1 line" and Counted(0, "object") gives "0 objects".
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// "512 B", "1.5 KiB", "40.0 MiB": one decimal, rounded down, so a copy never shows as done
// before it is.
std::string Bytes(std::uint64_t bytes) {
  static const char* const Units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  int unit = 0;
  std::uint64_t scale = 1024;
  // The unit index stops at 5 (EiB), so scale never goes past 1024^6 = 2^60. For 1536 bytes, scale
  // stays 1024 and whole is 1.
  while (unit < 5 && bytes / scale >= 1024) {
    scale *= 1024;
    ++unit;
  }
  const std::uint64_t whole = bytes / scale;
  // The remainder is below scale, at most 2^60, so times 10 stays under 2^64. For 1536 this gives
  // 512 * 10 / 1024 = 5, so "1.5 KiB".
  const std::uint64_t tenths = bytes % scale * 10 / scale;
  return std::to_string(whole) + "." + std::to_string(tenths) + " " + Units[unit];
}

}  // namespace

TConsoleProgress::TConsoleProgress(TSink sink, TNow now, bool shown, int width)
    : FSink(std::move(sink)), FNow(std::move(now)), FShown(shown), FWidth(width > 1 ? width : 80) {}

TConsoleProgress::~TConsoleProgress() {
  Clear();
}

TConsoleProgress TConsoleProgress::OnStandardError(bool quiet) {
  return TConsoleProgress(
      [](std::string_view bytes) {
        std::fwrite(bytes.data(), 1, bytes.size(), stderr);
        std::fflush(stderr);
      },
      [] { return std::chrono::steady_clock::now(); }, ShownOn(STDERR_FILENO, quiet),
      TerminalWidth(STDERR_FILENO));
}

bool TConsoleProgress::ShownOn(int fd, bool quiet) {
  return !quiet && ::isatty(fd) == 1;
}

int TConsoleProgress::TerminalWidth(int fd) {
  winsize size{};
  // ioctl fails when FD is no terminal. A reported width of 0 is treated as unknown.
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

void TConsoleProgress::StartScan() {
  Clear();
  FPhase = phScan;
  FTotal = FDone = FFound = 0;
  FCopied = FCopyTotal = 0;
  // Taking the start time here means the first draw waits a full Interval, so a short run shows
  // nothing.
  if (FShown) FLastDraw = FNow();
}

void TConsoleProgress::SetLines(int lines) {
  FTotal = lines;
  Changed();
}

void TConsoleProgress::SetLinesDone(int done) {
  FDone = done;
  Changed();
}

void TConsoleProgress::SetFound(int found) {
  FFound = found;
  Changed();
}

void TConsoleProgress::StartClean(int objects) {
  Clear();
  FPhase = phClean;
  FTotal = objects;
  FDone = 0;
  FCopied = FCopyTotal = 0;
  if (FShown) FLastDraw = FNow();
}

void TConsoleProgress::SetObjectsDone(int done) {
  // Only moving on to another object resets the copied bytes; repeating the same count keeps them.
  if (done != FDone) FCopied = FCopyTotal = 0;
  FDone = done;
  Changed();
}

void TConsoleProgress::SetCopied(std::uint64_t done, std::uint64_t total) {
  FCopied = done;
  FCopyTotal = total;
  Changed();
}

void TConsoleProgress::Clear() {
  // If nothing is drawn, nothing is written, so Clear costs nothing on a hidden or idle line.
  if (FDrawnWidth == 0) return;
  // Carriage return, spaces over every column drawn so far, then another carriage return, which
  // leaves the cursor at the left edge.
  FSink("\r" + std::string(FDrawnWidth, ' ') + "\r");
  FDrawnWidth = 0;
  FDrawn.clear();
}

void TConsoleProgress::Finish() {
  Clear();
  FPhase = phIdle;
}

void TConsoleProgress::Changed() {
  if (!FShown || FPhase == phIdle) return;
  const auto now = FNow();
  if (now - FLastDraw < Interval) return;
  std::string line = Line();
  // With FWidth 80 the line keeps at most 79 characters.
  if (line.size() >= static_cast<size_t>(FWidth)) line.resize(static_cast<size_t>(FWidth) - 1);
  // An unchanged line is skipped without updating FLastDraw, so the next real change may draw at
  // once.
  if (FDrawnWidth > 0 && line == FDrawn) return;
  FLastDraw = now;
  // Spaces over what is left of a longer line before; the cursor may stay after them, since
  // every other output first clears the line.
  std::string bytes = "\r" + line;
  // For example, if 40 columns were shown and the new line has 35, five spaces cover the old tail.
  if (FDrawnWidth > line.size()) bytes.append(FDrawnWidth - line.size(), ' ');
  FSink(bytes);
  // The maximum is kept because padding leaves the terminal holding that many written columns, and
  // Clear must cover them all.
  FDrawnWidth = std::max(FDrawnWidth, line.size());
  FDrawn = std::move(line);
}

std::string TConsoleProgress::Line() const {
  if (FPhase == phScan)
    return "Scanning: " + std::to_string(FDone) + " of " + Counted(FTotal, "line") + ", " +
           Counted(FFound, "object") + " found";
  std::string line =
      "Cleaning: " + std::to_string(FDone) + " of " + Counted(FTotal, "object") + " done";
  // Copied bytes appear only after SetCopied has given a nonzero total for the current object.
  if (FCopyTotal > 0) line += ", " + Bytes(FCopied) + " of " + Bytes(FCopyTotal) + " copied";
  return line;
}

}  // namespace grendix
