/*
 * Tests TSegmentProgress, a segmented progress bar, in two ways. Most tests call Paint() directly
 * and read pixels back from its buffer through TPixelCanvas. The repaint, timer and hidden-bar
 * tests show the window first so that real Qt paint events flow, and count them. The fixture
 * parents one bar at (10, 20), 150 wide by 19 high, inside a 400 x 80 window. Expected columns
 * follow the bar's interior: columns 1 to 147 with the shadow on, 1 to 148 without. The marquee
 * cases trace a block that moves one pixel per paint and bounces inside that interior.
 */
#include "support/TestApplication.h"

#include "controls/PixelCanvas.h"
#include "controls/SegmentProgress.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace grendix {
namespace {

// Used to check that a column of row 10 holds neither fill nor a divider.
constexpr TColor BackgroundRow10 = 0xE7EBEF;  // rows 9-11 of the empty bar

// Reads the buffer of the last Paint(), so it shows what the bar drew, not what is on screen.
TColor At(TSegmentProgress& bar, int x, int y) {
  QImage buffer = bar.Buffer();
  return TPixelCanvas(buffer).Pixel(x, y);
}

// Paint events a widget receives.
class TPaintCounter : public QObject {
 public:
  // Paints counts paint events and Painted collects the union of their regions.
  explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int Paints = 0;
  QRegion Painted;

 protected:
  // Returning false lets every event, paints included, reach the widget as usual, so counting does
  // not change what is drawn.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++Paints;
      Painted += static_cast<QPaintEvent*>(event)->region();
    }
    return false;
  }
};

class SegmentProgressTest : public testing::Test {
 protected:
  // A QApplication must exist before any widget is built; one serves the whole suite.
  static void SetUpTestSuite() { test::EnsureApplication(); }

  void SetUp() override {
    parent.resize(400, 80);
    // The bar is a child of parent, so Qt deletes it along with the fixture's parent widget.
    bar = new TSegmentProgress(&parent);
    bar->SetBounds(10, 20, 150, 19);
  }

  // Waits until the window system exposes the window, then runs pending events so the first paints
  // are done before a test counts or reads.
  void ShowParent() {
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QCoreApplication::processEvents();
  }

  // Pixels of one buffer row from column first to last.
  std::vector<TColor> Row(int y, int first, int last) {
    // Both ends are inclusive: Row(y, 1, 147) gives 147 colours.
    std::vector<TColor> row;
    for (int x = first; x <= last; ++x) row.push_back(At(*bar, x, y));
    return row;
  }

  QWidget parent;
  TSegmentProgress* bar = nullptr;
};

TEST_F(SegmentProgressTest, StartsWithTheDocumentedValues) {
  TSegmentProgress fresh;
  EXPECT_EQ(fresh.ColorSet(), csOriginal);
  EXPECT_TRUE(fresh.ProgressDividers());
  EXPECT_TRUE(fresh.BackgroundDividers());
  EXPECT_EQ(fresh.MarqueeWidth(), 30);
  EXPECT_EQ(fresh.Max(), 100);
  EXPECT_EQ(fresh.Mode(), pmNormal);
  EXPECT_EQ(fresh.Position(), 50);
  EXPECT_TRUE(fresh.Shadow());
  EXPECT_EQ(fresh.Speed(), msMedium);
  EXPECT_EQ(fresh.Step(), 1);
  EXPECT_TRUE(fresh.IsVisible());
  EXPECT_EQ(fresh.size(), QSize(150, 19));
  EXPECT_FALSE(fresh.Timer().isActive());
  EXPECT_EQ(fresh.Timer().interval(), 20);
  EXPECT_EQ(fresh.MarqueePos(), 0);
  // Direction 1 is rightward: the marquee tests show MarqueePos growing while it holds.
  EXPECT_EQ(fresh.Direction(), 1);
}

// Assign changes the bar; the other fields are what the bar must then report, and Repaints says
// whether Assign alone must cause a paint event.
struct TAssignmentCase {
  std::string Name;
  std::function<void(TSegmentProgress&)> Assign;
  int Max, Position, Step, MarqueeWidth;
  QRect Geometry;
  std::optional<bool> Repaints;  // nullopt: a resize repaints anyway, not the rule under test
};

TEST_F(SegmentProgressTest, AssignmentsFollowTheirRules) {
  const QRect home(10, 20, 150, 19);
  // Each case starts from Max 100, Position 50, Step 1 and MarqueeWidth 30, so an unchanged value
  // means the call was dropped. The Max and Position setters repaint even when they drop a value,
  // while Step, MarqueeWidth and Speed never repaint. MarqueeWidth accepts up to Width - 4, which
  // is 146 for the 150 wide bar.
  const std::vector<TAssignmentCase> cases = {
      {"width below 100 is raised", [](auto& b) { b.SetBounds(3, 4, 60, 40); }, 100, 50, 1, 30,
       QRect(3, 4, 100, 19), std::nullopt},
      {"requested height is ignored", [](auto& b) { b.SetBounds(10, 20, 200, 5); }, 100, 50, 1, 30,
       QRect(10, 20, 200, 19), std::nullopt},
      {"no shadow means 18 rows",
       [](auto& b) {
         b.SetShadow(false);
         b.SetBounds(10, 20, 150, 40);
       },
       100, 50, 1, 30, QRect(10, 20, 150, 18), std::nullopt},
      {"Max below Position pulls it down", [](auto& b) { b.SetMax(40); }, 40, 40, 1, 30, home,
       true},
      {"Max 0 is dropped", [](auto& b) { b.SetMax(0); }, 100, 50, 1, 30, home, true},
      {"negative Max is dropped", [](auto& b) { b.SetMax(-7); }, 100, 50, 1, 30, home, true},
      {"Max above Position keeps it", [](auto& b) { b.SetMax(500); }, 500, 50, 1, 30, home, true},
      {"Position -1 is dropped", [](auto& b) { b.SetPosition(-1); }, 100, 50, 1, 30, home, true},
      {"Position Max + 1 is dropped", [](auto& b) { b.SetPosition(101); }, 100, 50, 1, 30, home,
       true},
      {"Position 0 and Max are taken",
       [](auto& b) {
         b.SetPosition(0);
         b.SetPosition(100);
       },
       100, 100, 1, 30, home, true},
      {"Step 0 is dropped", [](auto& b) { b.SetStep(0); }, 100, 50, 1, 30, home, false},
      {"Step Max is taken", [](auto& b) { b.SetStep(100); }, 100, 50, 100, 30, home, false},
      {"Step Max + 1 is dropped", [](auto& b) { b.SetStep(101); }, 100, 50, 1, 30, home, false},
      {"MarqueeWidth 0 is dropped", [](auto& b) { b.SetMarqueeWidth(0); }, 100, 50, 1, 30, home,
       false},
      {"MarqueeWidth Width - 3 is dropped", [](auto& b) { b.SetMarqueeWidth(147); }, 100, 50, 1, 30,
       home, false},
      {"MarqueeWidth Width - 4 is taken", [](auto& b) { b.SetMarqueeWidth(146); }, 100, 50, 1, 146,
       home, false},
      {"Speed does not repaint", [](auto& b) { b.SetSpeed(msSlow); }, 100, 50, 1, 30, home, false},
      {"ColorSet repaints", [](auto& b) { b.SetColorSet(csBlue); }, 100, 50, 1, 30, home, true},
      {"ProgressDividers repaints", [](auto& b) { b.SetProgressDividers(false); }, 100, 50, 1, 30,
       home, true},
      {"BackgroundDividers repaints", [](auto& b) { b.SetBackgroundDividers(false); }, 100, 50, 1,
       30, home, true},
      {"Mode repaints", [](auto& b) { b.SetMode(pmNormal); }, 100, 50, 1, 30, home, true},
      {"Visible true repaints", [](auto& b) { b.SetVisible(true); }, 100, 50, 1, 30, home, true},
  };
  ShowParent();
  for (const TAssignmentCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case changes the same widget, so its state is restored first; the shadow goes back on
    // before SetBounds so the restored height is 19.
    bar->SetShadow(true);
    bar->SetBounds(10, 20, 150, 19);
    bar->SetMax(100);
    bar->SetPosition(50);
    bar->SetStep(1);
    bar->SetMarqueeWidth(30);
    QCoreApplication::processEvents();  // the paints those ask for happen here
    // A fresh counter is installed only after the reset paints have run, so it sees just the
    // paints Assign causes.
    TPaintCounter counter(bar);
    c.Assign(*bar);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->Max(), c.Max);
    EXPECT_EQ(bar->Position(), c.Position);
    EXPECT_EQ(bar->Step(), c.Step);
    EXPECT_EQ(bar->MarqueeWidth(), c.MarqueeWidth);
    EXPECT_EQ(bar->geometry(), c.Geometry);
    if (c.Repaints) {
      EXPECT_EQ(counter.Paints > 0, *c.Repaints);
    }
  }
}

TEST_F(SegmentProgressTest, QWidgetResizeKeepsTheSizeRules) {
  bar->resize(40, 60);
  // A width of 40 is raised to 100 and the asked height is ignored, even through QWidget's own
  // resize.
  EXPECT_EQ(bar->size(), QSize(100, 19));
  bar->SetShadow(false);
  bar->resize(300, 19);
  EXPECT_EQ(bar->size(), QSize(300, 18));
}

// Divider columns as the bar draws them over the empty background of row 10.
std::vector<int> BackgroundDividerColumns(TSegmentProgress& bar) {
  // Scans columns 1 to width - 3 for the colour that empty-area dividers take in rows 8 to 12, so
  // only dividers outside any fill are found.
  std::vector<int> columns;
  for (int x = 1; x < bar.width() - 2; ++x)
    if (At(bar, x, 10) == 0xD8D5E0) columns.push_back(x);
  return columns;
}

TEST_F(SegmentProgressTest, DividersRoundHalfToEven) {
  struct TCase {
    int Width;
    std::vector<int> Columns;
  };
  // Each column list is k * S rounded half to even, with S = 147 / 9 for width 150, 132 / 8 for
  // 135 and 97 / 6 for 100. At width 100, 3 * S = 48.5 gives 48.
  const std::vector<TCase> cases = {
      {150, {16, 33, 49, 65, 82, 98, 114, 131}},
      {135, {16, 33, 50, 66, 82, 99, 116}},  // S = 16.5 exactly: 16.5 -> 16, 49.5 -> 50, 82.5 -> 82
      {100, {16, 32, 48, 65, 81}},
  };
  // Position 0 leaves the bar empty, so every divider is a background divider.
  bar->SetPosition(0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Width);
    bar->SetBounds(0, 0, c.Width, 19);
    ASSERT_TRUE(bar->Paint());
    EXPECT_EQ(BackgroundDividerColumns(*bar), c.Columns);
    // A divider spans two columns: x in its own colour and x + 1 in a second one, checked on row 1
    // and on row 10.
    for (int x : c.Columns) {
      EXPECT_EQ(At(*bar, x, 1), 0xDEDBDEu);
      EXPECT_EQ(At(*bar, x + 1, 1), 0xFCF5FCu);
      EXPECT_EQ(At(*bar, x + 1, 10), 0xEDEDF5u);
    }
  }
}

TEST_F(SegmentProgressTest, HalfFullBarOf150PixelsInEachColourSet) {
  // With position 50 the fill ends at column 73, so the first four dividers lie in the fill and
  // the other four in the empty part.
  const std::set<int> filledDividers = {16, 33, 49, 65};
  const std::set<int> emptyDividers = {82, 98, 114, 131};
  for (TSegmentProgressColorSets set : {csOriginal, csBlue, csRed}) {
    SCOPED_TRACE(static_cast<int>(set));
    bar->SetColorSet(set);
    ASSERT_TRUE(bar->Paint());
    // Expected colours come from the bar's own table for the set under test, so the test checks
    // where each entry goes, not the colours themselves.
    const TSegmentProgressColorSet& colors = SegmentProgressColors[set];
    // Maps rows 1 to 16 to Fill entries: rows 9, 10 and 11 all take entry 8, and index 0 is unused
    // because row 0 is the frame.
    const int fillEntry[17] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 9, 10, 11, 12, 13};
    for (int y = 1; y <= 16; ++y) {
      for (int x = 1; x <= 147; ++x) {
        TColor expected;
        if (x <= 73) {  // B = floor(147 / 100 * 50) = 73
          if (filledDividers.count(x))
            expected = colors.LeftDivider[y - 1];
          else if (filledDividers.count(x - 1))
            expected = colors.RightDivider[y - 1];
          else
            expected = colors.Fill[fillEntry[y]];
        } else if (emptyDividers.count(x)) {
          // Empty-area dividers take one colour in rows 8 to 12 and another outside them, the same
          // for every colour set.
          expected = y >= 8 && y <= 12 ? 0xD8D5E0 : 0xDEDBDE;
        } else if (emptyDividers.count(x - 1)) {
          expected = y >= 8 && y <= 12 ? 0xEDEDF5 : 0xFCF5FC;
        } else {
          continue;  // plain background, checked elsewhere
        }
        ASSERT_EQ(At(*bar, x, y), expected) << "x=" << x << " y=" << y;
      }
    }
  }
}

TEST_F(SegmentProgressTest, BackgroundBandsWithoutDividers) {
  // One colour per row 1 to 16, uniform across the interior once background dividers are off;
  // entry 0 stands for the frame row and is never read.
  const TColor bands[17] = {0,        0xF7F7F7, 0xF7F7F7, 0xF7F3F7, 0xF7F3F7, 0xEFF3F7,
                            0xEFF3F7, 0xEFF3F7, 0xE7E7EF, 0xE7EBEF, 0xE7EBEF, 0xE7EBEF,
                            0xEFEFE7, 0xEFF3F7, 0xEFEFF7, 0xEFEFF7, 0xF7F7FF};
  bar->SetPosition(0);
  bar->SetBackgroundDividers(false);
  ASSERT_TRUE(bar->Paint());
  for (int y = 1; y <= 16; ++y)
    EXPECT_EQ(Row(y, 1, 147), std::vector<TColor>(147, bands[y])) << "row " << y;
}

TEST_F(SegmentProgressTest, FillReachesTheInteriorEnd) {
  struct TCase {
    bool Shadow;
    int Position;
    int LastFilled;  // 0: no fill
  };
  // Row 10 uses Fill entry 8, as in the half-full test.
  const TColor fill10 = SegmentProgressColors[csOriginal].Fill[8];
  // Without the shadow the interior is one column wider. A full bar then fills to 148, and
  // position 50 fills to floor(148 / 100 * 50) = 74.
  for (const TCase& c : std::vector<TCase>{
           {true, 0, 0}, {true, 100, 147}, {false, 0, 0}, {false, 100, 148}, {false, 50, 74}}) {
    SCOPED_TRACE(testing::Message() << "shadow " << c.Shadow << " position " << c.Position);
    bar->SetShadow(c.Shadow);
    bar->SetProgressDividers(false);
    bar->SetBackgroundDividers(false);
    bar->SetPosition(c.Position);
    ASSERT_TRUE(bar->Paint());
    const int interiorEnd = c.Shadow ? 147 : 148;
    for (int x = 1; x <= interiorEnd; ++x)
      ASSERT_EQ(At(*bar, x, 10), x <= c.LastFilled ? fill10 : BackgroundRow10) << "x=" << x;
    EXPECT_EQ(At(*bar, interiorEnd + 1, 10), 0x636973u);  // the frame's right side
  }
}

TEST_F(SegmentProgressTest, FrameIsClosedWithSoftCorners) {
  for (bool shadow : {true, false}) {
    SCOPED_TRACE(shadow);
    bar->SetShadow(shadow);
    ASSERT_TRUE(bar->Paint());
    // fw is one more than the frame's right column. The frame spans columns 0 to 148 with the
    // shadow and 0 to 149 without; with the shadow, column 149 and row 18 are the shadow.
    const int fw = shadow ? 150 : 151;
    const TColor side = 0x636973, inner = 0x737584, corner = 0xC6C7CE;
    for (int y : {0, 17}) {
      // Top and bottom rows use the side colour, with a corner colour at both ends and the inner
      // colour one column in from each end.
      std::vector<TColor> expected(fw - 1, side);
      expected.front() = expected.back() = corner;
      expected[1] = expected[fw - 3] = inner;
      EXPECT_EQ(Row(y, 0, fw - 2), expected) << "row " << y;
    }
    // Both sides repeat the pattern downward: side colour on rows 2 to 15, inner colour on rows 1
    // and 16.
    for (int x : {0, fw - 2}) {
      for (int y = 2; y <= 15; ++y) EXPECT_EQ(At(*bar, x, y), side) << x << "," << y;
      EXPECT_EQ(At(*bar, x, 1), inner);
      EXPECT_EQ(At(*bar, x, 16), inner);
    }
    if (!shadow) continue;
    // The shadow row and the shadow column each use two other colours near their ends, and the
    // same pair appears at both ends.
    std::vector<TColor> bottom(150, 0xD6D7DE);
    bottom[0] = bottom[148] = bottom[149] = 0xE7EBEF;
    bottom[1] = bottom[147] = 0xDEE3E7;
    EXPECT_EQ(Row(18, 0, 149), bottom);
    for (int y = 2; y <= 15; ++y) EXPECT_EQ(At(*bar, 149, y), 0xD6D7DEu) << y;
    EXPECT_EQ(At(*bar, 149, 0), 0xE7EBEFu);
    EXPECT_EQ(At(*bar, 149, 1), 0xDEE3E7u);
    EXPECT_EQ(At(*bar, 149, 16), 0xDEE3E7u);
    EXPECT_EQ(At(*bar, 149, 17), 0xE7EBEFu);
  }
}

// The marquee block's left edge after paint k (from 1) with width 150 and block 30.
int ExpectedMarqueePos(int k) {
  // A 30-wide block in interior 1 to 147 can start at 1 to 118, since 118 + 29 = 147. Paints 1 to
  // 118 move it right from 1 to 118, paints 119 to 234 move it left from 117 to 2, and paint 235
  // is back at 1. For example, k = 119 gives phase 118, and 235 - 118 = 117.
  const int phase = (k - 1) % 234;
  return phase < 118 ? phase + 1 : 235 - phase;
}

TEST_F(SegmentProgressTest, MarqueeBouncesWithA234PaintCycle) {
  bar->SetMode(pmMarquee);
  // Two full cycles plus five paints, so the wrap at the end of a cycle is checked twice.
  for (int k = 1; k <= 2 * 234 + 5; ++k) {
    ASSERT_TRUE(bar->Paint());
    ASSERT_EQ(bar->MarqueePos(), ExpectedMarqueePos(k)) << "paint " << k;
  }
}

TEST_F(SegmentProgressTest, MarqueeBlockAtItsTurningPoints) {
  const TSegmentProgressColorSet& red = SegmentProgressColors[csRed];
  bar->SetColorSet(csRed);
  bar->SetMode(pmMarquee);
  // After 118 paints the block covers 118 to 147, and Direction already shows 0, leftward, for the
  // next paint.
  for (int k = 1; k <= 118; ++k) bar->Paint();
  EXPECT_EQ(bar->MarqueePos(), 118);
  EXPECT_EQ(bar->Direction(), 0);
  // Columns 118..147: fill, with the divider 131/132 inside the block.
  for (int x = 118; x <= 147; ++x) {
    // Progress dividers show inside the block at the bar's divider columns, here 131 and 132; row
    // 10 uses entry 9 of the divider tables.
    const TColor expected = x == 131   ? red.LeftDivider[9]
                            : x == 132 ? red.RightDivider[9]
                                       : red.Fill[8];
    EXPECT_EQ(At(*bar, x, 10), expected) << x;
  }
  EXPECT_EQ(At(*bar, 117, 10), BackgroundRow10);
  // Column 115 is the right half of the background divider at 114, untouched just left of the
  // block.
  EXPECT_EQ(At(*bar, 115, 10), 0xEDEDF5u);  // background divider left of the block
  EXPECT_EQ(At(*bar, 148, 10), 0x636973u);

  // Paints 119 to 234 bring the block back to 2. One more puts it at 1 covering 1 to 30, with the
  // divider at 16 inside it, and turns Direction back to 1.
  for (int k = 119; k <= 234; ++k) bar->Paint();
  EXPECT_EQ(bar->MarqueePos(), 2);
  EXPECT_EQ(bar->Direction(), 0);
  bar->Paint();
  EXPECT_EQ(bar->MarqueePos(), 1);
  EXPECT_EQ(bar->Direction(), 1);
  EXPECT_EQ(At(*bar, 0, 10), 0x636973u);
  EXPECT_EQ(At(*bar, 1, 10), red.Fill[8]);
  EXPECT_EQ(At(*bar, 16, 10), red.LeftDivider[9]);
  EXPECT_EQ(At(*bar, 30, 10), red.Fill[8]);
  EXPECT_EQ(At(*bar, 31, 10), BackgroundRow10);
}

TEST_F(SegmentProgressTest, MarqueeWithoutShadowStopsOneColumnShort) {
  bar->SetShadow(false);
  bar->SetProgressDividers(false);
  bar->SetMode(pmMarquee);
  int rightmost = 0;
  for (int k = 1; k <= 234; ++k) {
    bar->Paint();
    // The block's right column is MarqueePos + 29, tracked over one full cycle.
    rightmost = std::max(rightmost, bar->MarqueePos() + 29);
  }
  // The result is 147, not the interior end 148: without the shadow the block still turns at 118.
  EXPECT_EQ(rightmost, 147);
  // 234 + 118 paints in all: phase 351 % 234 = 117 puts the block at 118 again, covering 118 to
  // 147.
  for (int k = 1; k <= 118; ++k) bar->Paint();
  EXPECT_EQ(At(*bar, 147, 10), SegmentProgressColors[csOriginal].Fill[8]);
  EXPECT_EQ(At(*bar, 148, 10), BackgroundRow10);
}

TEST_F(SegmentProgressTest, WideningTheBlockKeepsItsRightEdgeWhileMovingRight) {
  bar->SetMode(pmMarquee);
  // Ten paints from 0 put the left edge at 10, moving right.
  for (int k = 0; k < 10; ++k) bar->Paint();
  ASSERT_EQ(bar->MarqueePos(), 10);
  // Widening from 30 to 50 keeps the right column at 39, so the left edge becomes 10 + 30 - 50 =
  // -10. The next paint moves it to -9, which puts the right column at 40.
  bar->SetMarqueeWidth(50);
  EXPECT_EQ(bar->MarqueePos(), -10);
  bar->Paint();
  EXPECT_EQ(bar->MarqueePos(), -9);
  EXPECT_EQ(bar->Direction(), 1);
  EXPECT_EQ(At(*bar, 40, 10), SegmentProgressColors[csOriginal].Fill[8]);
  EXPECT_EQ(At(*bar, 41, 10), BackgroundRow10);

  // Moving left, the left edge stays and the block grows to the right.
  for (int k = 0; k < 200 && bar->Direction() == 1; ++k) bar->Paint();
  const int pos = bar->MarqueePos();
  bar->SetMarqueeWidth(40);
  EXPECT_EQ(bar->MarqueePos(), pos);
}

TEST_F(SegmentProgressTest, ModeDrivesTheTimerAndKeepsTheBlockWhereItWas) {
  bar->SetMode(pmMarquee);
  EXPECT_TRUE(bar->Timer().isActive());
  // Five paints put the block at 5.
  for (int k = 0; k < 5; ++k) bar->Paint();
  struct TSpeedCase {
    TMarqueeSpeed Speed;
    int Interval;
  };
  // Changing the speed while running sets the interval to 50, 10 or 20 ms and leaves the timer
  // running.
  for (auto [speed, interval] : {TSpeedCase{msSlow, 50}, {msFast, 10}, {msMedium, 20}}) {
    bar->SetSpeed(speed);
    EXPECT_EQ(bar->Timer().interval(), interval);
    EXPECT_TRUE(bar->Timer().isActive());
  }
  bar->SetMode(pmNormal);
  EXPECT_FALSE(bar->Timer().isActive());
  bar->Paint();  // a normal paint leaves the block alone
  bar->SetMode(pmMarquee);
  // Marquee mode resumes from 5, so the next paint gives 6 rather than starting over at 1.
  bar->Paint();
  EXPECT_EQ(bar->MarqueePos(), 6);
}

TEST_F(SegmentProgressTest, TimerTicksMoveTheBlockOnScreen) {
  ShowParent();
  bar->SetSpeed(msFast);
  bar->SetMode(pmMarquee);
  // With the fast 10 ms timer the block passes 3 within qWaitFor's timeout only if ticks lead to
  // paints.
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->MarqueePos() > 3; }));
  bar->SetMode(pmNormal);
  QCoreApplication::processEvents();
  // Read after the events run, so any paint the last tick asked for has already moved the block.
  const int stopped = bar->MarqueePos();
  QTest::qWait(100);  // ten ticks' worth of time with the timer stopped
  EXPECT_EQ(bar->MarqueePos(), stopped);
}

// One tick, one paint, one pixel: N ticks move the block N pixels on screen.
TEST_F(SegmentProgressTest, EachTickMovesTheBlockOnePixel) {
  ShowParent();
  bar->SetMode(pmMarquee);
  // The bar's timer is found as its QTimer child.
  QTimer* timer = bar->findChild<QTimer*>();
  ASSERT_NE(timer, nullptr);
  // One hour keeps the timer from firing on its own during the test.
  timer->setInterval(3600 * 1000);  // the test sends the ticks itself
  // SetMode asks for a paint, and that paint puts the block at 1 before any tick.
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->MarqueePos() == 1; }));
  for (int k = 0; k < 10; ++k) {
    // A hand-made timer event with the timer's id is handled as if the timer fired. processEvents
    // then runs the paint that tick asked for, so each pass moves the block one pixel.
    QTimerEvent tick(timer->timerId());
    QCoreApplication::sendEvent(timer, &tick);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(bar->MarqueePos(), 11);
}

TEST_F(SegmentProgressTest, HiddenBarLetsTheParentShowThrough) {
  // Fills the parent with a solid colour of its own, so grabbed pixels show whether they came from
  // the parent.
  QPalette palette = parent.palette();
  palette.setColor(QPalette::Window, QColor(0xFF, 0x00, 0xFF));
  parent.setPalette(palette);
  parent.setAutoFillBackground(true);
  ShowParent();

  TPaintCounter parentPaints(&parent);
  bar->SetVisible(false);
  QCoreApplication::processEvents();
  // Hiding must make the parent repaint the whole area the bar covered, while the bar keeps its
  // geometry and Paint() returns false.
  EXPECT_TRUE(parentPaints.Painted.contains(bar->geometry()));
  EXPECT_EQ(bar->geometry(), QRect(10, 20, 150, 19));
  EXPECT_FALSE(bar->Paint());

  QImage shown = parent.grab().toImage();
  // These are the top-left corner, a middle point and the bottom-right corner of the bar's
  // rectangle, 10 to 159 by 20 to 38.
  for (QPoint p : {QPoint(10, 20), QPoint(80, 30), QPoint(159, 38)})
    EXPECT_EQ(shown.pixel(p), qRgb(0xFF, 0x00, 0xFF)) << p.x() << "," << p.y();

  bar->SetVisible(true);
  // grab() renders again with the bar shown. Bar column 5 of row 0 is frame side, and (1, 1) lies
  // in the fill that position 50 leaves, with row 1 taking Fill entry 0.
  shown = parent.grab().toImage();
  EXPECT_EQ(shown.pixel(10 + 5, 20), ColorToRgb(0x636973));
  EXPECT_EQ(shown.pixel(10 + 1, 20 + 1), ColorToRgb(SegmentProgressColors[csOriginal].Fill[0]));
}

}  // namespace
}  // namespace grendix
