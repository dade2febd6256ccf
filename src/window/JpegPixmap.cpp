#include "window/JpegPixmap.h"

#include "window/JpegDecoder.h"

#include <QFile>

namespace grendix {

QImage LoadJpegImage(const QString& resourcePath) {
  QFile file(resourcePath);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  TRgbImage picture =
      DecodeJpeg(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (picture.Empty()) return {};
  const QImage image(picture.Pixels.data(), picture.Width, picture.Height, picture.Width * 3,
                     QImage::Format_RGB888);
  // A new image that owns its pixels, already in the form the pixmap takes without converting.
  return image.convertToFormat(QImage::Format_RGB32);
}

QPixmap LoadJpegPixmap(const QString& resourcePath) {
  return QPixmap::fromImage(LoadJpegImage(resourcePath));
}

}  // namespace grendix
