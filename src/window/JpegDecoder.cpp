#include "window/JpegDecoder.h"

#include <jpeglib.h>
#include <csetjmp>
#include <cstdio>

namespace grendix {
namespace {

struct TErrorManager {
  jpeg_error_mgr Base;
  std::jmp_buf Jump;
};

[[noreturn]] void OnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<TErrorManager*>(info->err)->Jump, 1);
}

// Quiet, but still counting warnings: a truncated stream is reported only as one.
void CountWarning(j_common_ptr info, int level) {
  if (level < 0) ++info->err->num_warnings;
}

// Pictures larger than this are refused rather than allocated.
constexpr unsigned long kMaxPixels = 64UL * 1024 * 1024;

}  // namespace

TRgbImage DecodeJpeg(std::string_view bytes) {
  TRgbImage image;
  if (bytes.empty()) return image;
  jpeg_decompress_struct info{};
  TErrorManager errors{};
  info.err = jpeg_std_error(&errors.Base);
  errors.Base.error_exit = OnError;
  errors.Base.emit_message = CountWarning;
  // Nothing with a destructor may live between setjmp and a longjmp back to it; the picture's
  // buffer is a member of IMAGE, declared before.
  if (setjmp(errors.Jump) != 0) {
    jpeg_destroy_decompress(&info);
    return TRgbImage{};
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_components != 3 ||
      static_cast<unsigned long>(info.output_width) * info.output_height > kMaxPixels) {
    jpeg_destroy_decompress(&info);
    return TRgbImage{};
  }
  image.Width = static_cast<int>(info.output_width);
  image.Height = static_cast<int>(info.output_height);
  image.Pixels.resize(static_cast<size_t>(image.Width) * image.Height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row =
        image.Pixels.data() + static_cast<size_t>(info.output_scanline) * image.Width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  // A stream cut short makes libjpeg warn and pad with grey; such a picture counts as damaged.
  bool damaged = errors.Base.num_warnings != 0;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  if (damaged) return TRgbImage{};
  return image;
}

}  // namespace grendix
