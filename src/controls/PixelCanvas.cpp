/*
 * Implements TPixelCanvas's primitives by writing pixels of the referenced QImage. SetPixel,
 * Invert and FillRect clip to the image. Line, FrameRect, RoundRect and DrawFocusRect go through
 * SetPixel or Invert, so they may reach outside it. Put is the unchecked write they share.
 */
#include "controls/PixelCanvas.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace grendix {

// The controls' buffers are 32-bit images; writing their rows directly keeps a full repaint of a
// bar, done once per scanned line, cheap. Other formats go through QImage::setPixel.
void TPixelCanvas::Put(int x, int y, QRgb rgb) {
  if (FImage.depth() == 32)
    reinterpret_cast<QRgb*>(FImage.scanLine(y))[x] = rgb;
  else
    FImage.setPixel(x, y, rgb);
}

void TPixelCanvas::SetPixel(int x, int y, TColor color) {
  if (Inside(x, y)) Put(x, y, ColorToRgb(color));
}

TColor TPixelCanvas::Pixel(int x, int y) const {
  return RgbToColor(FImage.pixel(x, y));
}

void TPixelCanvas::Line(int x1, int y1, int x2, int y2, TColor color) {
  if (x1 != x2 && y1 != y2) throw std::invalid_argument("only horizontal and vertical lines");
  const int dx = x2 > x1 ? 1 : x2 < x1 ? -1 : 0;
  const int dy = y2 > y1 ? 1 : y2 < y1 ? -1 : 0;
  // Each step moves one pixel along the changing axis and stops before the end point. Line(3, 2,
  // 6, 2) sets columns 3 to 5, and equal ends set nothing.
  for (int x = x1, y = y1; x != x2 || y != y2; x += dx, y += dy) SetPixel(x, y, color);
}

void TPixelCanvas::FillRect(const TRect& rect, TColor color) {
  // The rectangle is clamped to the image first, so only the overlap is filled.
  const int left = std::max(rect.Left, 0), right = std::min(rect.Right, FImage.width());
  const int top = std::max(rect.Top, 0), bottom = std::min(rect.Bottom, FImage.height());
  if (right <= left || bottom <= top) return;
  const QRgb rgb = ColorToRgb(color);
  for (int y = top; y < bottom; ++y) {
    if (FImage.depth() == 32) {
      QRgb* row = reinterpret_cast<QRgb*>(FImage.scanLine(y));
      std::fill(row + left, row + right, rgb);
    } else {
      for (int x = left; x < right; ++x) FImage.setPixel(x, y, rgb);
    }
  }
}

void TPixelCanvas::FrameRect(const TRect& rect, TColor color) {
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
  for (int x = rect.Left; x < rect.Right; ++x) {
    SetPixel(x, rect.Top, color);
    SetPixel(x, rect.Bottom - 1, color);
  }
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    SetPixel(rect.Left, y, color);
    SetPixel(rect.Right - 1, y, color);
  }
}

namespace {

// Whether pixel (x, y) of a rectangle w x h lies inside its rounded outline. Each corner is a
// quarter of an ellipse through the pixel centres of an a x b box in that corner.
bool InsideRounded(int x, int y, int w, int h, int a, int b) {
  // rx and ry are the corner radii between pixel centres; a corner 1 pixel wide or less stays
  // square. cx and cy clamp the pixel onto the straight middle, so only corner pixels can fall
  // outside. With w = h = 10 and a = b = 5, (0, 0) gives 1 + 1 > 1 and is cut, while (0, 2) gives
  // exactly 1 and stays.
  const double rx = (a - 1) / 2.0, ry = (b - 1) / 2.0;
  if (rx <= 0 || ry <= 0) return true;
  const double cx = x < rx ? rx : x > w - 1 - rx ? w - 1 - rx : x;
  const double cy = y < ry ? ry : y > h - 1 - ry ? h - 1 - ry : y;
  const double ex = (x - cx) / rx, ey = (y - cy) / ry;
  return ex * ex + ey * ey <= 1.0;
}

}  // namespace

void TPixelCanvas::RoundRect(const TRect& rect, int cornerWidth, int cornerHeight, TColor pen,
                             std::optional<TColor> brush) {
  const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
  if (w <= 0 || h <= 0) return;
  const int a = std::clamp(cornerWidth, 0, w), b = std::clamp(cornerHeight, 0, h);
  auto inside = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < h && InsideRounded(x, y, w, h, a, b);
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!inside(x, y)) continue;
      // An inside pixel with a 4-neighbour outside the shape or the rectangle is outline, so the
      // pen is one pixel thick and the brush fills only the rest.
      const bool edge =
          !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      if (edge)
        SetPixel(rect.Left + x, rect.Top + y, pen);
      else if (brush)
        SetPixel(rect.Left + x, rect.Top + y, *brush);
    }
  }
}

// XOR flips the three colour bytes and keeps alpha, so inverting twice restores the pixel.
void TPixelCanvas::Invert(int x, int y) {
  if (Inside(x, y)) Put(x, y, FImage.pixel(x, y) ^ 0x00FFFFFFu);
}

void TPixelCanvas::DrawFocusRect(const TRect& rect) {
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
  // The perimeter is listed clockwise, once per pixel. The single-row and single-column checks
  // stop pixels from being listed twice, which would invert them back.
  std::vector<QPoint> edge;
  for (int x = rect.Left; x < rect.Right; ++x) edge.emplace_back(x, rect.Top);
  for (int y = rect.Top + 1; y < rect.Bottom; ++y) edge.emplace_back(rect.Right - 1, y);
  if (rect.Bottom - 1 > rect.Top)
    for (int x = rect.Right - 2; x >= rect.Left; --x) edge.emplace_back(x, rect.Bottom - 1);
  if (rect.Right - 1 > rect.Left)
    for (int y = rect.Bottom - 2; y > rect.Top; --y) edge.emplace_back(rect.Left, y);
  for (const QPoint& p : edge)
    if (((p.x() + p.y()) & 1) == 0) Invert(p.x(), p.y());
}

}  // namespace grendix
