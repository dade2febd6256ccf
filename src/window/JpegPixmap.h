#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

namespace grendix {

// A JPEG picture from the program's resources, decoded with libjpeg, in the format a pixmap of
// an opaque picture is kept in; a missing or damaged picture gives an empty image. Any thread may
// call it.
QImage LoadJpegImage(const QString& resourcePath);
// The same as a pixmap, for the GUI thread.
QPixmap LoadJpegPixmap(const QString& resourcePath);

}  // namespace grendix
