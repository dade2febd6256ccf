#pragma once

#include <QPixmap>
#include <QString>

namespace grendix {

// A JPEG picture from the program's resources, decoded with libjpeg; a missing or damaged
// picture gives an empty pixmap.
QPixmap LoadJpegPixmap(const QString& resourcePath);

}  // namespace grendix
