/*
 * Registers Qt font substitutes so the designed face names resolve to installed free faces, tried
 * in the listed order.
 */
#include "app/window/FontSubstitutes.h"

#include <QFont>
#include <QStringList>

namespace grendix {

void RegisterFontSubstitutes() {
  QFont::insertSubstitutions("Segoe UI", QStringList{"Open Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("Segoe UI Semibold",
                             QStringList{"Open Sans Semibold", "Open Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("MS Sans Serif", QStringList{"DejaVu Sans", "Open Sans"});
}

}  // namespace grendix
