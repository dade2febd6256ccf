#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace grendix {

struct TRgbImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;  // RGB, 3 bytes a pixel, rows top to bottom
  bool Empty() const { return Width == 0 || Height == 0; }
};

// Decodes JPEG BYTES with libjpeg. Damaged or truncated data gives an empty picture, never a
// crash and never a half-decoded one.
TRgbImage DecodeJpeg(std::string_view bytes);

}  // namespace grendix
