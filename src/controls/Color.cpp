/*
 * Converts between TColor, with red in the low byte, then green and blue, and Qt's QRgb; a set top
 * bit names a system colour taken from the application palette.
 */
#include "controls/Color.h"

#include <QGuiApplication>
#include <QPalette>

#include <stdexcept>

namespace grendix {

QRgb ColorToRgb(TColor color) {
  if (color & 0x80000000u) {
    const QPalette palette = QGuiApplication::palette();
    switch (color) {
      case clWindowText:
        return palette.color(QPalette::WindowText).rgb();
      case clBtnFace:
        return palette.color(QPalette::Button).rgb();
      default:
        throw std::invalid_argument("unknown system colour");
    }
  }
  // 0x00332211 gives red 0x11, green 0x22, blue 0x33.
  return qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor RgbToColor(QRgb rgb) {
  return static_cast<TColor>(qRed(rgb)) | static_cast<TColor>(qGreen(rgb)) << 8 |
         static_cast<TColor>(qBlue(rgb)) << 16;
}

}  // namespace grendix
