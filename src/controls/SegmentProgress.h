#pragma once

#include "controls/SegmentProgressColors.h"

#include <QImage>
#include <QWidget>

#include <cstdint>

class QTimer;

namespace grendix {

enum TSegmentProgressMode : std::uint8_t { pmNormal = 0, pmMarquee = 1 };
enum TMarqueeSpeed : std::uint8_t { msSlow = 0, msMedium = 1, msFast = 2 };

// The segmented progress bar: a framed, banded bar cut into segments of about 16 pixels, filled
// from the left in proportion to Position / Max (pmNormal) or showing a block that slides back
// and forth on a timer (pmMarquee). Its height is fixed (19 with shadow, 18 without) and its
// width at least 100. Assignments never fail: out-of-range values are dropped.
//
// IsVisible/SetVisible is the bar's own flag, not QWidget's visibility: when it is off the
// widget keeps its place but draws nothing, and the parent's background shows through.
class TSegmentProgress : public QWidget {
  Q_OBJECT

 public:
  explicit TSegmentProgress(QWidget* parent = nullptr);
  ~TSegmentProgress() override;

  TSegmentProgressColorSets ColorSet() const { return FColorSet; }
  void SetColorSet(TSegmentProgressColorSets value);
  bool ProgressDividers() const { return FProgressDividers; }
  void SetProgressDividers(bool value);
  bool BackgroundDividers() const { return FBackgroundDividers; }
  void SetBackgroundDividers(bool value);
  int MarqueeWidth() const { return FMarqueeWidth; }
  // Taken only when 0 < value < width - 3; while the block moves right its right edge stays put.
  void SetMarqueeWidth(int value);
  int Max() const { return FMax; }
  // Taken only when value > 0; Position is then lowered to it if needed.
  void SetMax(int value);
  TSegmentProgressMode Mode() const { return FMode; }
  // The marquee timer runs exactly in pmMarquee.
  void SetMode(TSegmentProgressMode value);
  int Position() const { return FPosition; }
  // Taken only when 0 <= value <= Max.
  void SetPosition(int value);
  bool Shadow() const { return FShadow; }
  // Also sets the height: 19 with shadow, 18 without.
  void SetShadow(bool value);
  TMarqueeSpeed Speed() const { return FSpeed; }
  // Marquee tick every 50, 20 or 10 ms.
  void SetSpeed(TMarqueeSpeed value);
  // Kept for its owner; no drawing uses it. Taken only when 0 < value <= Max.
  int Step() const { return FStep; }
  void SetStep(int value);
  bool IsVisible() const { return FVisible; }
  void SetVisible(bool value);

  // Moves and sizes the bar: the width is raised to 100, the requested height is ignored.
  void SetBounds(int left, int top, int width, int height);

  // Draws the whole bar into Buffer(); in marquee mode the block first moves one pixel. Returns
  // false, drawing nothing, while the bar's own Visible flag is off. The paint cycle calls it.
  bool Paint();
  // The image the last Paint drew, Width x Height pixels.
  const QImage& Buffer() const { return FBuffer; }

  // The marquee block's left column and direction (1 = moving right, 0 = moving left).
  int MarqueePos() const { return FMarqueePos; }
  int Direction() const { return FDirection; }
  const QTimer& Timer() const { return *FTimer; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int BarHeight() const { return FShadow ? 19 : 18; }
  // Asks for a repaint of the bar's rectangle through the paint cycle.
  void Repaint() { update(); }
  void TimerTick();
  void DrawProgress(int frameWidth);
  void DrawMarquee();
  // Paints the fill colours of the current set on every interior row over columns
  // first to last, and the progress dividers that lie within them.
  void DrawFill(int first, int last);

  TSegmentProgressColorSets FColorSet = csOriginal;
  bool FProgressDividers = true;
  bool FBackgroundDividers = true;
  int FMarqueeWidth = 30;
  int FMax = 100;
  TSegmentProgressMode FMode = pmNormal;
  int FPosition = 50;
  bool FShadow = true;
  TMarqueeSpeed FSpeed = msMedium;
  int FStep = 1;
  bool FVisible = true;
  QImage FBuffer;
  int FFrameWidth = 0;
  std::uint8_t FDirection = 1;
  int FMarqueePos = 0;
  QTimer* FTimer = nullptr;
};

}  // namespace grendix
