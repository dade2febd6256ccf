/*
 * Checks the grendix-controls command-line tool against the widgets it draws. Each picture test
 * runs the tool with a control name and options, loads the PNG it writes, and compares it with a
 * TSegmentProgress or TGradientButton set up in-process through the matching setters. The
 * fixture's Run launches the tool and collects its exit code and standard error. Render puts the
 * output path into a temporary directory before running. A third test feeds bad arguments and
 * checks the exit code, the error text and that the directory stays empty.
 */
#include "support/TestApplication.h"

#include "controls/GradientButton.h"
#include "controls/SegmentProgress.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace grendix {
namespace {

// Exit code and captured standard error of one tool run.
struct TRun {
  int ExitCode = -1;
  std::string Errors;
};

class ControlsToolTest : public testing::Test {
 protected:
  // The widgets built in-process need the application object before any test creates them.
  static void SetUpTestSuite() { test::EnsureApplication(); }

  TRun Run(const QStringList& args) {
    QProcess tool;
    tool.start(QString(GRENDIX_BIN_DIR) + "/grendix-controls", args);
    // Waits at most 30 seconds; a hung tool fails the test here, but the call still returns
    // whatever exit code and error text Qt reports.
    EXPECT_TRUE(tool.waitForFinished(30000));
    return {tool.exitCode(), tool.readAllStandardError().toStdString()};
  }

  QImage Render(QStringList args) {
    const QString out = dir.filePath("out.png");
    // Removing the old picture keeps a case from passing on the file an earlier case wrote.
    QFile::remove(out);
    // The tool takes the control name first and the output path second, so {"progress", "--width",
    // "300"} becomes {"progress", out, "--width", "300"}.
    args.insert(1, out);
    const TRun run = Run(args);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    // Converted to 32-bit RGB so the comparison does not hinge on the pixel format the PNG loads
    // in.
    return QImage(out).convertToFormat(QImage::Format_RGB32);
  }

  // Holds every output file; BadArgumentsWriteNothing relies on it being empty in each test.
  QTemporaryDir dir;
};

TEST_F(ControlsToolTest, ProgressBarPictureIsWhatTheWidgetDraws) {
  struct TCase {
    QStringList Args;
    std::function<void(TSegmentProgress&)> Setup;
    // How many times Paint runs before the comparison; the marquee case paints 130 times to match
    // --marquee 130.
    int Paints;
  };
  const std::vector<TCase> cases = {
      {{"progress"}, [](TSegmentProgress&) {}, 1},
      {{"progress", "--width", "300", "--max", "10", "--position", "7", "--colorset", "red",
        "--no-shadow", "--no-background-dividers"},
       [](TSegmentProgress& bar) {
         bar.SetShadow(false);
         // The test expects --width 300 to give bounds 300 wide and 18 high.
         bar.SetBounds(0, 0, 300, 18);
         bar.SetColorSet(csRed);
         bar.SetBackgroundDividers(false);
         bar.SetMax(10);
         bar.SetPosition(7);
       },
       1},
      {{"progress", "--marquee", "130", "--marquee-width", "40", "--colorset", "blue",
        "--no-progress-dividers"},
       [](TSegmentProgress& bar) {
         bar.SetColorSet(csBlue);
         bar.SetProgressDividers(false);
         bar.SetMarqueeWidth(40);
         bar.SetMode(pmMarquee);
       },
       130},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    TSegmentProgress bar;
    c.Setup(bar);
    for (int i = 0; i < c.Paints; ++i) bar.Paint();
    EXPECT_EQ(Render(c.Args), bar.Buffer());
  }
}

TEST_F(ControlsToolTest, ButtonPictureIsWhatTheWidgetDraws) {
  struct TCase {
    QStringList Args;
    std::function<void(TGradientButton&)> Setup;
  };
  const std::vector<TCase> cases = {
      {{"button"}, [](TGradientButton&) {}},
      {{"button", "--width", "120", "--height", "30", "--caption", "&Modify", "--pressed",
        "--mouse-over", "--focus"},
       [](TGradientButton& b) {
         b.resize(120, 30);
         b.SetCaption("&Modify");
         b.CMMouseEnter();
         b.WMLButtonDown();
         b.WMSetFocus();
       }},
      {{"button", "--disabled", "--caption", "Select all"},
       [](TGradientButton& b) {
         b.SetCaption("Select all");
         b.SetEnabled(false);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    TGradientButton button;
    c.Setup(button);
    button.Paint();
    EXPECT_EQ(Render(c.Args), button.Canvas());
  }
}

TEST_F(ControlsToolTest, BadArgumentsWriteNothing) {
  struct TCase {
    QStringList Args;
    int ExitCode;
    std::string Message;
  };
  const QString out = dir.filePath("bad.png");
  // Usage errors exit with 2 and an output file that cannot be created with 1; the message need
  // only appear somewhere in standard error, so a case may give just its start.
  const std::vector<TCase> cases = {
      {{}, 2, "a control and an output file are needed"},
      {{"progress"}, 2, "a control and an output file are needed"},
      {{"slider", out}, 2, "unknown control \"slider\""},
      {{"progress", out, "--pressed"}, 2, "unknown option \"--pressed\""},
      {{"progress", out, "--width"}, 2, "--width needs a value"},
      {{"progress", out, "--width", "wide"}, 2, "--width needs a whole number, not \"wide\""},
      {{"progress", out, "--width", "99"}, 2, "--width must be at least 100"},
      {{"progress", out, "--position", "101"}, 2, "--position must lie between 0 and --max"},
      {{"progress", out, "--max", "0"}, 2, "--max must be above 0"},
      {{"progress", out, "--colorset", "green"}, 2, "--colorset must be original, blue or red"},
      {{"progress", out, "--marquee-width", "147"}, 2, "--marquee-width must lie between"},
      {{"progress", out, "--marquee", "0"}, 2, "--marquee needs at least 1 paint"},
      {{"progress", out, "--max", "5", "--max", "6"}, 2, "--max is given twice"},
      {{"button", out, "--height", "0"}, 2, "--width and --height must be above 0"},
      {{"button", dir.filePath("missing/x.png")}, 1, "Cannot create file"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const TRun run = Run(c.Args);
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    EXPECT_NE(run.Errors.find(c.Message), std::string::npos) << run.Errors;
    // No case may leave a file, even a partial one, in the temporary directory.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
  }
}

}  // namespace
}  // namespace grendix
