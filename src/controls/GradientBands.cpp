/*
 * Draws a banded gradient into a TPixelCanvas. The direction picks the axis and which colour
 * starts. The extent is split into equal whole-pixel bands, and each band's RGB channels are
 * interpolated with MulDiv's rounded integer division. Any remainder is painted in the end colour.
 */
#include "controls/GradientBands.h"

#include <algorithm>
#include <cstdlib>

namespace grendix {

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  // Adds half of |c| before dividing to round: 1 * 5 / 2 gives (10 + 2) / 4 = 3. The sign is
  // applied afterwards, so -2.5 becomes -3.
  const std::int64_t magnitude = (std::llabs(product) * 2 + std::llabs(c)) / (2 * std::llabs(c));
  return static_cast<int>((product < 0) != (c < 0) ? -magnitude : magnitude);
}

void FillGradientBands(TPixelCanvas& canvas, const TRect& rect, TColor first, TColor second,
                       int direction, std::uint8_t count) {
  const int width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;
  if (width <= 0 || height <= 0) return;
  if (count < 2) {
    canvas.FillRect(rect, first);
    return;
  }
  const bool reversed = direction == 1 || direction == 3;
  const bool vertical = direction == 0 || direction == 1;
  const QRgb start = ColorToRgb(reversed ? second : first);
  const QRgb target = ColorToRgb(reversed ? first : second);
  const int extent = vertical ? height : width;
  // There are at least two bands, so channel never divides by 0. With an extent of 1, thickness is
  // 0 and the single row takes the target colour from the leftover fill.
  const int bands = std::max(2, std::min<int>(count, extent));
  const int thickness = extent / bands, leftOver = extent % bands;

  auto channel = [&](int i, int s, int t) { return s + MulDiv(i, t - s, bands - 1); };
  auto band = [&](int from, int to) {
    return vertical ? TRect{rect.Left, rect.Top + from, rect.Right, rect.Top + to}
                    : TRect{rect.Left + from, rect.Top, rect.Left + to, rect.Bottom};
  };
  if (thickness > 0) {
    for (int i = 0; i < bands; ++i) {
      const QRgb color =
          qRgb(channel(i, qRed(start), qRed(target)), channel(i, qGreen(start), qGreen(target)),
               channel(i, qBlue(start), qBlue(target)));
      canvas.FillRect(band(i * thickness, (i + 1) * thickness), RgbToColor(color));
    }
  }
  if (leftOver > 0) canvas.FillRect(band(extent - leftOver, extent), RgbToColor(target));
}

}  // namespace grendix
