/*
 * Draws the segmented progress bar into FBuffer and copies it to the widget. Paint lays down the
 * frame, the optional shadow, the banded background and the background dividers. DrawProgress or
 * DrawMarquee then fills rows 1 to 16 through DrawFill. In marquee mode, a QTimer repaints, and
 * every Paint moves FMarqueePos one pixel, so movement follows paints. SetBounds pins the height
 * to BarHeight.
 */
#include "controls/SegmentProgress.h"

#include "controls/PixelCanvas.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace grendix {

namespace {

// Frame, shadow, background and background-divider colours, the same for every colour set.
constexpr TColor FrameCorner = 0xC6C7CE;
constexpr TColor FrameCornerInner = 0x737584;
constexpr TColor FrameSide = 0x636973;
constexpr TColor ShadowCorner = 0xE7EBEF;
constexpr TColor ShadowCornerInner = 0xDEE3E7;
constexpr TColor ShadowSide = 0xD6D7DE;

// FirstRow to LastRow is inclusive; the bands below cover rows 1 to 16 without gaps.
struct TBand {
  int FirstRow, LastRow;
  TColor Color;
};
constexpr TBand BackgroundBands[] = {
    {1, 2, 0xF7F7F7},   {3, 4, 0xF7F3F7},   {5, 7, 0xEFF3F7},
    {8, 8, 0xE7E7EF},   {9, 11, 0xE7EBEF},  {12, 12, 0xEFEFE7},
    {13, 13, 0xEFF3F7}, {14, 15, 0xEFEFF7}, {16, 16, 0xF7F7FF},
};

// The first column of each divider: x(i) = round(i * S) for i = 1 .. N - 1, with N segments of
// S = (W - 3) / N pixels, ties to even. Extended precision keeps the columns where a long double
// puts them.
std::vector<int> DividerColumns(int width) {
  // For width 150: 147 / 16 gives 9 segments of 16.33 pixels, with dividers at 16, 33, 49, 65, 82,
  // 98, 114 and 131.
  const int segments = (width - 3) / 16;
  const long double step = static_cast<long double>(width - 3) / segments;
  std::vector<int> columns;
  for (int i = 1; i < segments; ++i) columns.push_back(static_cast<int>(std::nearbyintl(i * step)));
  return columns;
}

// Fill entry (0-based) for interior row 1 .. 16.
int FillEntry(int row) {
  // Rows 1 to 8 use entries 0 to 7, rows 9 to 11 share entry 8, and rows 12 to 16 use 9 to 13.
  return row <= 8 ? row - 1 : row <= 11 ? 8 : row - 3;
}

}  // namespace

TSegmentProgress::TSegmentProgress(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The timer runs only in marquee mode, under SetMode. 20 ms is the interval SetSpeed gives any
  // speed other than slow or fast.
  FTimer = new QTimer(this);
  FTimer->setInterval(20);
  connect(FTimer, &QTimer::timeout, this, &TSegmentProgress::TimerTick);
  SetBounds(x(), y(), 150, 19);
  SetVisible(true);
}

TSegmentProgress::~TSegmentProgress() = default;

void TSegmentProgress::SetColorSet(TSegmentProgressColorSets value) {
  FColorSet = value;
  Repaint();
}

void TSegmentProgress::SetProgressDividers(bool value) {
  FProgressDividers = value;
  Repaint();
}

void TSegmentProgress::SetBackgroundDividers(bool value) {
  FBackgroundDividers = value;
  Repaint();
}

void TSegmentProgress::SetMarqueeWidth(int value) {
  if (value <= 0 || value >= width() - 3) return;
  // When moving right, the marquee keeps its right end. Growing from 20 to 30 at position 50 moves
  // the start to 40, so the last column stays 69.
  if (FDirection == 1) FMarqueePos -= value - FMarqueeWidth;
  FMarqueeWidth = value;
}

void TSegmentProgress::SetMax(int value) {
  // A maximum of 0 or less is ignored; the position is clamped down to a smaller maximum.
  if (value > 0) {
    FMax = value;
    if (FMax < FPosition) FPosition = FMax;
  }
  Repaint();
}

void TSegmentProgress::SetMode(TSegmentProgressMode value) {
  FMode = value;
  if (FMode == pmMarquee)
    FTimer->start();
  else
    FTimer->stop();
  Repaint();
}

void TSegmentProgress::SetPosition(int value) {
  if (value >= 0 && value <= FMax) FPosition = value;
  Repaint();
}

void TSegmentProgress::SetShadow(bool value) {
  FShadow = value;
  SetBounds(x(), y(), width(), height());
  Repaint();
}

void TSegmentProgress::SetSpeed(TMarqueeSpeed value) {
  FSpeed = value;
  FTimer->setInterval(value == msSlow ? 50 : value == msFast ? 10 : 20);
}

void TSegmentProgress::SetStep(int value) {
  if (value > 0 && value <= FMax) FStep = value;
}

void TSegmentProgress::SetVisible(bool value) {
  FVisible = value;
  // Opaque only while it draws; otherwise Qt paints the parent's background in its place.
  setAttribute(Qt::WA_OpaquePaintEvent, value);
  if (value)
    Repaint();
  else if (parentWidget() != nullptr)
    parentWidget()->update(geometry());
}

void TSegmentProgress::SetBounds(int left, int top, int width, int height) {
  (void)height;
  const int barHeight = BarHeight();
  // The maximum is lifted, the minimum is set, and the maximum is then pinned to the same height.
  // This fixes the height at barHeight whatever it was. The width is at least 100.
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setMinimumSize(100, barHeight);
  setMaximumSize(QWIDGETSIZE_MAX, barHeight);
  setGeometry(left, top, std::max(width, 100), barHeight);
}

void TSegmentProgress::TimerTick() {
  Repaint();
}

bool TSegmentProgress::Paint() {
  if (!FVisible) return false;
  const int W = width();
  // Without a shadow, the frame's right side lands on column W - 1. With a shadow, that column
  // holds the shadow. For W 150, the frame is at 148 and the shadow at 149, or the frame is at
  // 149.
  const int FW = FShadow ? W : W + 1;
  FFrameWidth = FW;
  if (FBuffer.size() != size()) {
    FBuffer = QImage(size(), QImage::Format_RGB32);
    FBuffer.fill(Qt::white);
  }
  TPixelCanvas canvas(FBuffer);

  for (auto [x, y] : {std::pair{0, 0}, {FW - 2, 0}, {FW - 2, 17}, {0, 17}})
    canvas.SetPixel(x, y, FrameCorner);
  for (auto [x, y] : {std::pair{1, 0},
                      {FW - 3, 0},
                      {FW - 2, 1},
                      {FW - 2, 16},
                      {FW - 3, 17},
                      {1, 17},
                      {0, 16},
                      {0, 1}})
    canvas.SetPixel(x, y, FrameCornerInner);
  // Each side runs up to the pixel next to the corner; a pen line leaves out its end point.
  canvas.Line(2, 0, FW - 3, 0, FrameSide);
  canvas.Line(FW - 2, 2, FW - 2, 16, FrameSide);
  canvas.Line(FW - 4, 17, 1, 17, FrameSide);
  canvas.Line(0, 15, 0, 1, FrameSide);

  if (FShadow) {
    for (auto [x, y] : {std::pair{0, 18}, {FW - 2, 18}, {FW - 1, 18}, {FW - 1, 17}, {FW - 1, 0}})
      canvas.SetPixel(x, y, ShadowCorner);
    for (auto [x, y] : {std::pair{1, 18}, {FW - 3, 18}, {FW - 1, 16}, {FW - 1, 1}})
      canvas.SetPixel(x, y, ShadowCornerInner);
    canvas.Line(2, 18, FW - 3, 18, ShadowSide);
    canvas.Line(FW - 1, 15, FW - 1, 1, ShadowSide);
  }

  for (const TBand& band : BackgroundBands)
    canvas.FillRect({1, band.FirstRow, FW - 2, band.LastRow + 1}, band.Color);

  if (FBackgroundDividers) {
    for (int x : DividerColumns(W)) {
      // Each divider is a dark column followed by a light one, with another shade for rows 8 to
      // 12.
      canvas.FillRect({x, 1, x + 1, 17}, 0xDEDBDE);
      canvas.FillRect({x, 8, x + 1, 13}, 0xD8D5E0);
      canvas.FillRect({x + 1, 1, x + 2, 17}, 0xFCF5FC);
      canvas.FillRect({x + 1, 8, x + 2, 13}, 0xEDEDF5);
    }
  }

  if (FMode == pmNormal)
    DrawProgress(FW);
  else
    DrawMarquee();
  return true;
}

void TSegmentProgress::DrawProgress(int frameWidth) {
  // Columns 1 to floor((FW - 3) * FPosition / FMax) are filled. FW 150, FMax 100 and FPosition 50
  // give 73.5, so columns 1 to 73. Position 0 gives an empty range.
  const long double filled = static_cast<long double>(frameWidth - 3) / FMax * FPosition;
  DrawFill(1, static_cast<int>(std::floor(filled)));
}

void TSegmentProgress::DrawMarquee() {
  // The step follows the direction left by the previous paint. With width 150 and a 30-pixel
  // marquee, reaching 118 (last column 147) turns it back, and reaching 1 turns it right.
  FMarqueePos += FDirection == 1 ? 1 : -1;
  if (FMarqueePos >= width() - FMarqueeWidth - 2)
    FDirection = 0;
  else if (FMarqueePos <= 1)
    FDirection = 1;
  DrawFill(FMarqueePos, FMarqueePos + FMarqueeWidth - 1);
}

void TSegmentProgress::DrawFill(int first, int last) {
  TPixelCanvas canvas(FBuffer);
  const TSegmentProgressColorSet& colors = SegmentProgressColors[FColorSet];
  for (int row = 1; row <= 16; ++row)
    canvas.FillRect({first, row, last + 1, row + 1}, colors.Fill[FillEntry(row)]);
  if (!FProgressDividers) return;
  for (int x : DividerColumns(width())) {
    for (int row = 1; row <= 16; ++row) {
      // Divider colours replace the fill only on columns from first to last, one entry per row.
      if (x >= first && x <= last) canvas.SetPixel(x, row, colors.LeftDivider[row - 1]);
      if (x + 1 >= first && x + 1 <= last)
        canvas.SetPixel(x + 1, row, colors.RightDivider[row - 1]);
    }
  }
}

void TSegmentProgress::paintEvent(QPaintEvent*) {
  if (!Paint()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, FBuffer, 0, 0, width(), 19);
}

}  // namespace grendix
