/*
 * Reads a resource file, decodes its JPEG bytes to packed RGB and wraps them as a pixmap; any
 * failure gives an empty pixmap.
 */
#include "app/window/JpegPixmap.h"

#include "app/window/JpegDecoder.h"

#include <QFile>
#include <QImage>

namespace grendix {

QPixmap LoadJpegPixmap(const QString& resourcePath) {
  QFile file(resourcePath);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  TRgbImage picture =
      DecodeJpeg(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (picture.Empty()) return {};
  QImage image(picture.Pixels.data(), picture.Width, picture.Height, picture.Width * 3,
               QImage::Format_RGB888);
  // The image only borrows Pixels, which are freed on return, so it is copied first.
  return QPixmap::fromImage(image.copy());
}

}  // namespace grendix
