#pragma once

#include "controls/Color.h"

#include <QImage>

#include <optional>

namespace grendix {

// A rectangle (left, top, right, bottom) covering columns Left to Right - 1 and rows Top to
// Bottom - 1; empty when Right <= Left or Bottom <= Top.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

// The few drawing primitives the custom controls use, on a QImage the caller owns. Everything is
// clipped to the image, so a primitive may reach beyond it.
class TPixelCanvas {
 public:
  explicit TPixelCanvas(QImage& image) : FImage(image) {}

  QImage& Image() { return FImage; }

  void SetPixel(int x, int y, TColor color);
  // The Windows colour value of a pixel inside the image.
  TColor Pixel(int x, int y) const;
  // A one-pixel pen line from (x1, y1) to (x2, y2), the end point itself not drawn. The controls
  // draw only horizontal and vertical lines; any other is a programming error
  // (std::invalid_argument).
  void Line(int x1, int y1, int x2, int y2, TColor color);
  // Solid brush fill of the rectangle; nothing when it is empty.
  void FillRect(const TRect& rect, TColor color);
  // One-pixel outline along the rectangle's edges.
  void FrameRect(const TRect& rect, TColor color);
  // The rectangle with its corners cut by an ellipse cornerWidth x cornerHeight pixels: outlined
  // with PEN, and filled with BRUSH inside the outline when one is given.
  void RoundRect(const TRect& rect, int cornerWidth, int cornerHeight, TColor pen,
                 std::optional<TColor> brush);
  // The dotted focus rectangle: every other pixel of the edges inverted, in a checkerboard
  // aligned to the image, so drawing it twice restores the image.
  void DrawFocusRect(const TRect& rect);

 private:
  bool Inside(int x, int y) const {
    return x >= 0 && y >= 0 && x < FImage.width() && y < FImage.height();
  }
  void Invert(int x, int y);
  void Put(int x, int y, QRgb rgb);

  QImage& FImage;
};

}  // namespace grendix
